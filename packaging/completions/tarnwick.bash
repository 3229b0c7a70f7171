# bash completion for tarnwick                                      -*- shell-script -*-
# Commands and options, and the names the last scan found (read from the cache every scan
# writes: nothing is scanned while completing).

_tarnwick_cached_names() {
    local cache=${XDG_CACHE_HOME:-}
    [[ $cache == /* ]] || cache=$HOME/.cache
    local file=$cache/tarnwick/names.tsv kind name
    [[ -r $file ]] || return 0
    while IFS=$'\t' read -r kind name; do
        [[ $kind == "$1" ]] && printf '%s\n' "$name"
    done <"$file"
}

# Splits the line up to the cursor as the shell will: _tarnwick_words gets the words before the
# current one without their quotes, _tarnwick_current the current one without its quotes and
# _tarnwick_quote the quote it was opened with, if any.
_tarnwick_split() {
    local line=$1 c quote= word= started= i
    _tarnwick_words=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $quote == "'" ]]; then
            [[ $c == "'" ]] && quote= || word+=$c
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=
            elif [[ $c == '\' && $((i + 1)) -lt ${#line} ]]; then
                ((i++))
                word+=${line:i:1}
            else
                word+=$c
            fi
        elif [[ $c == ' ' || $c == $'\t' ]]; then
            [[ -n $started ]] && _tarnwick_words+=("$word")
            word= started=
        else
            started=1
            case $c in
                "'" | '"') quote=$c ;;
                '\') ((i++)) && word+=${line:i:1} ;;
                *) word+=$c ;;
            esac
        fi
    done
    _tarnwick_current=$word
    _tarnwick_quote=$quote
}

# With "nocase" as $1 the candidates match whatever the case typed (the names; not the options).
_tarnwick_reply() {
    local candidate prefix= restore=
    if [[ ${1:-} == nocase ]]; then
        restore=$(shopt -p nocasematch)
        shopt -s nocasematch
    fi
    # Bash replaces only what follows the last word break (":", "=") in the current word.
    if [[ -z $_tarnwick_quote && $_tarnwick_current == *[:=]* ]]; then
        [[ $COMP_WORDBREAKS == *:* || $COMP_WORDBREAKS == *=* ]] && prefix=${_tarnwick_current%"${_tarnwick_current##*[:=]}"}
    fi
    COMPREPLY=()
    while IFS= read -r candidate; do
        [[ -n $candidate && $candidate == "$_tarnwick_current"* ]] || continue
        candidate=${candidate#"$prefix"}
        if [[ -z $_tarnwick_quote ]]; then
            printf -v candidate '%q' "$candidate"
        fi
        COMPREPLY+=("$candidate")
    done
    [[ -n $restore ]] && eval "$restore"
    return 0
}

_tarnwick() {
    local common="--root --quiet -q --color --help -h"
    _tarnwick_split "${COMP_LINE:0:COMP_POINT}"
    local i word previous= command= verb= options=
    for ((i = 1; i < ${#_tarnwick_words[@]}; i++)); do
        word=${_tarnwick_words[i]}
        case $word in
            --root | --shield | --older-than | --sort | --filter | --format | --color | --unused-for | --keep-under | --store | --include | --keep) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=$word
                elif [[ -z $verb && $command == @(app|model|container|image|trash|reclaim|pin) ]]; then
                    verb=$word
                fi
                ;;
        esac
    done
    ((${#_tarnwick_words[@]} > 1)) && previous=${_tarnwick_words[${#_tarnwick_words[@]} - 1]}

    case $previous in
        --root)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- "$_tarnwick_current"))
            return
            ;;
        --shield)
            _tarnwick_reply < <(printf '%s\n' on off)
            return
            ;;
        --older-than | --filter | --unused-for | --keep-under | --keep) return ;;
        --sort)
            _tarnwick_reply < <(printf '%s\n' size used name)
            return
            ;;
        --format)
            _tarnwick_reply < <(printf '%s\n' table json csv)
            return
            ;;
        --color)
            _tarnwick_reply < <(printf '%s\n' auto always never)
            return
            ;;
        --store)
            _tarnwick_reply < <(printf '%s\n' ollama huggingface lmstudio)
            return
            ;;
        --include)
            _tarnwick_reply < <(printf '%s\n' images)
            return
            ;;
    esac

    local names= words= selection="--sort --filter --format"
    case $command in
        '') words="scan uninstall app model container image self-uninstall trash restore reclaim prune pin unpin" options="--json --version -V" ;;
        scan) options="--json $selection" ;;
        uninstall) options="--shield --trash --yes --dry-run --json" names=app ;;
        self-uninstall) options="--yes --dry-run --json" ;;
        reclaim)
            case $verb in
                '') words="clean" options="--json --hash-gguf" ;;
                clean)
                    words="ollama-orphans ollama-partials hf-revisions hf-incomplete hf-locks hf-empty lmstudio-partials lmstudio-empty duplicates"
                    options="--dry-run --json --hash-gguf --trash --yes"
                    ;;
            esac
            ;;
        prune) options="--unused-for --keep-under --store --include --keep --trash --yes --dry-run --json" ;;
        pin)
            case $verb in
                '') words="list" names=model ;;
                list) options="--json" ;;
            esac
            ;;
        unpin) names=model ;;
        restore) ;;
        app | model | container | image | trash)
            case $command:$verb in
                app:) words="list" ;;
                model:) words="list delete" ;;
                container:) words="list stop rm" ;;
                image:) words="list rm" ;;
                trash:) words="list empty" ;;
                trash:empty) options="--older-than --yes --dry-run --json" ;;
                app:list) options="--json --all $selection" ;;
                trash:list) options="--json" ;;
                *:list) options="--json $selection" ;;
                model:delete) options="--trash --yes --dry-run --json" names=model ;;
                container:stop) names=container ;;
                container:rm) options="--yes --dry-run --json" names=container ;;
                image:rm) options="--yes --dry-run --json" names=image ;;
            esac
            ;;
        *) return ;;
    esac
    if [[ $_tarnwick_current == -* ]]; then
        _tarnwick_reply < <(printf '%s\n' $options $common)
    elif [[ -n $words ]]; then
        _tarnwick_reply < <(printf '%s\n' $words)
    elif [[ -n $names ]]; then
        _tarnwick_reply nocase < <(_tarnwick_cached_names "$names")
    fi
}

complete -F _tarnwick tarnwick
