#pragma once

// The list items are the inventory's own records.
#include "docker/DockerRecords.h"
