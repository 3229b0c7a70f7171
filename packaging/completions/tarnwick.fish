# fish completion for tarnwick: commands and options, and the names the last scan found (read
# from the cache every scan writes: nothing is scanned while completing).

function __tarnwick_cached_names -a kind
    set -l cache $XDG_CACHE_HOME
    string match -q -- '/*' "$cache"; or set cache $HOME/.cache
    set -l file $cache/tarnwick/names.tsv
    test -r $file; or return
    string replace -f -- "$kind"\t '' <$file
end

# The command words given so far, options and the values of --root and --shield left out.
function __tarnwick_words
    set -l words (commandline -opc)
    set -e words[1]
    set -l skip 0
    for word in $words
        if test $skip = 1
            set skip 0
        else if contains -- $word --root --shield --older-than --sort --filter --format --color --unused-for --keep-under --store --include --keep
            set skip 1
        else if not string match -q -- '-*' $word
            echo $word
        end
    end
end

function __tarnwick_at -d 'the command words are exactly these'
    set -l words (__tarnwick_words)
    test "$words" = "$argv"
end

function __tarnwick_in -d 'the command words start with these'
    set -l words (__tarnwick_words)
    set -l n (count $argv)
    test (count $words) -ge $n; or return 1
    test "$words[1..$n]" = "$argv"
end

complete -c tarnwick -f
complete -c tarnwick -l root -r -a '(__fish_complete_directories)' -d 'Look up every absolute location under DIR'
complete -c tarnwick -s q -l quiet -d 'No console lines on standard error'
complete -c tarnwick -s h -l help -d 'Print the help and exit'
complete -c tarnwick -l color -x -a 'auto always never' -d 'Colour the output'
complete -c tarnwick -n '__tarnwick_at' -s V -l version -d 'Print the version and exit'
complete -c tarnwick -n '__tarnwick_at; or __tarnwick_at scan; or __tarnwick_in app list; or __tarnwick_in model list; or __tarnwick_in container list; or __tarnwick_in image list; or __tarnwick_in trash list' -l json -d 'Print one JSON document'

complete -c tarnwick -n __tarnwick_at -a scan -d 'List applications, local models and Docker items (the default)'
complete -c tarnwick -n __tarnwick_at -a uninstall -d 'Uninstall detected applications'
complete -c tarnwick -n __tarnwick_at -a app -d 'Catalogued applications'
complete -c tarnwick -n __tarnwick_at -a model -d 'Local model weights'
complete -c tarnwick -n __tarnwick_at -a container -d 'Docker containers'
complete -c tarnwick -n __tarnwick_at -a image -d 'Docker images'
complete -c tarnwick -n __tarnwick_at -a self-uninstall -d 'Remove the installed Tarnwick and its data'
complete -c tarnwick -n __tarnwick_at -a trash -d 'What Tarnwick moved to the Trash'
complete -c tarnwick -n __tarnwick_at -a restore -d 'Move back what a Trash operation moved'
complete -c tarnwick -n __tarnwick_at -a reclaim -d 'List what the model stores hold that nothing uses'
complete -c tarnwick -n __tarnwick_at -a prune -d 'Remove what has not been used for a while'
complete -c tarnwick -n __tarnwick_at -a pin -d 'Keep a model from every prune'
complete -c tarnwick -n __tarnwick_at -a unpin -d 'Take a name or pattern out of the pins file'

complete -c tarnwick -n '__tarnwick_at app' -a list -d 'List the detected applications'
complete -c tarnwick -n '__tarnwick_at model' -a list -d 'List the local models'
complete -c tarnwick -n '__tarnwick_at model' -a delete -d 'Delete a local model'
complete -c tarnwick -n '__tarnwick_at container' -a list -d 'List the containers'
complete -c tarnwick -n '__tarnwick_at container' -a stop -d 'Stop a container'
complete -c tarnwick -n '__tarnwick_at container' -a rm -d 'Delete a container'
complete -c tarnwick -n '__tarnwick_at image' -a list -d 'List the images'
complete -c tarnwick -n '__tarnwick_at image' -a rm -d 'Remove an image no container uses'
complete -c tarnwick -n '__tarnwick_at reclaim' -a clean -d 'Remove what nothing uses'
complete -c tarnwick -n '__tarnwick_at reclaim' -l json -d 'Print one JSON document'
complete -c tarnwick -n '__tarnwick_in reclaim' -l hash-gguf -d 'Also hash LM Studio GGUF files'
complete -c tarnwick -n '__tarnwick_in reclaim clean' -a 'ollama-orphans ollama-partials hf-revisions hf-incomplete hf-locks hf-empty lmstudio-partials lmstudio-empty duplicates' -d Kind
complete -c tarnwick -n '__tarnwick_at trash' -a list -d 'List the Trash operations'
complete -c tarnwick -n '__tarnwick_at pin' -a list -d 'List the pinned names and patterns'
complete -c tarnwick -n '__tarnwick_in pin list' -l json -d 'Print one JSON document'
complete -c tarnwick -n '__tarnwick_in prune' -l unused-for -x -d 'Remove models not used for this long'
complete -c tarnwick -n '__tarnwick_in prune' -l keep-under -x -d 'Remove the least recently used down to SIZE'
complete -c tarnwick -n '__tarnwick_in prune' -l store -x -a 'ollama huggingface lmstudio' -d 'Only this store'
complete -c tarnwick -n '__tarnwick_in prune' -l include -x -a images -d 'Also remove unused Docker images'
complete -c tarnwick -n '__tarnwick_in prune' -l keep -x -a '(__tarnwick_cached_names model)' -d 'Keep this model too'
complete -c tarnwick -n '__tarnwick_at trash' -a empty -d 'Delete for good what Tarnwick moved to the Trash'

complete -c tarnwick -n '__tarnwick_in app list' -l all -d 'Every catalogue entry, detected or not'
set -l __tarnwick_selecting '__tarnwick_at; or __tarnwick_at scan; or __tarnwick_in app list; or __tarnwick_in model list; or __tarnwick_in container list; or __tarnwick_in image list'
complete -c tarnwick -n $__tarnwick_selecting -l sort -x -a 'size used name' -d 'Order the rows'
complete -c tarnwick -n $__tarnwick_selecting -l filter -x -d 'Keep only the rows that match'
complete -c tarnwick -n $__tarnwick_selecting -l format -x -a 'table json csv' -d 'Output format'
complete -c tarnwick -n '__tarnwick_in uninstall' -l shield -x -a 'on off' -d 'Safety Shield'
complete -c tarnwick -n '__tarnwick_in uninstall; or __tarnwick_in model delete; or __tarnwick_in reclaim clean; or __tarnwick_in prune' -l trash -d 'Move to the Trash instead of deleting'
complete -c tarnwick -n '__tarnwick_in trash empty' -l older-than -x -d 'Only entries moved at least DAYS days ago'
complete -c tarnwick -n '__tarnwick_in uninstall; or __tarnwick_in model delete; or __tarnwick_in container rm; or __tarnwick_in image rm; or __tarnwick_in self-uninstall; or __tarnwick_in trash empty; or __tarnwick_in reclaim clean; or __tarnwick_in prune' -l yes -d 'Confirm without typing the code'
complete -c tarnwick -n '__tarnwick_in uninstall; or __tarnwick_in model delete; or __tarnwick_in container rm; or __tarnwick_in image rm; or __tarnwick_in self-uninstall; or __tarnwick_in trash empty; or __tarnwick_in reclaim clean; or __tarnwick_in prune' -l dry-run -d 'Print the plan, change nothing'
complete -c tarnwick -n '__tarnwick_in uninstall; or __tarnwick_in model delete; or __tarnwick_in container rm; or __tarnwick_in image rm; or __tarnwick_in self-uninstall; or __tarnwick_in trash empty; or __tarnwick_in reclaim clean; or __tarnwick_in prune' -l json -d 'Print the plan and result as JSON'

complete -c tarnwick -n '__tarnwick_in uninstall' -a '(__tarnwick_cached_names app)' -d Application
complete -c tarnwick -n '__tarnwick_at model delete' -a '(__tarnwick_cached_names model)' -d Model
complete -c tarnwick -n '__tarnwick_at container stop; or __tarnwick_at container rm' -a '(__tarnwick_cached_names container)' -d Container
complete -c tarnwick -n '__tarnwick_at image rm' -a '(__tarnwick_cached_names image)' -d Image
complete -c tarnwick -n '__tarnwick_at pin; or __tarnwick_at unpin' -a '(__tarnwick_cached_names model)' -d Model
