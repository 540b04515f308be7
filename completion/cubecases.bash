# Bash completion for cubecases: its options, the names of its layouts, and
# file operands, relative to -C DIR when the line gives one, as cubecases
# reads them.  Installed as share/bash-completion/completions/cubecases,
# where bash-completion loads it the first time cubecases is completed;
# sourced on its own it works too (it needs nothing from bash-completion).

# The directory of the last -C DIR (or --directory DIR, --directory=DIR)
# before the word being completed, or nothing.
_cubecases_directory() {
  local at word directory=
  for ((at = 1; at < COMP_CWORD; ++at)); do
    word=${COMP_WORDS[at]}
    case $word in
      -C | --directory)
        # "--directory=DIR" comes as three words where "=" breaks words.
        if [[ ${COMP_WORDS[at + 1]-} == = ]]; then ((++at)); fi
        ((at + 1 < COMP_CWORD)) && directory=${COMP_WORDS[at + 1]}
        ((++at)) ;;
      --directory=*) directory=${word#--directory=} ;;
    esac
  done
  [[ $directory == "~" || $directory == "~/"* ]] && directory=$HOME${directory#"~"}
  printf '%s' "$directory"
}

# File names starting with $1, relative to the -C directory when there is
# one (not for an absolute path); directories end in "/".
_cubecases_files() {
  local typed=$1 directory name
  directory=$(_cubecases_directory)
  if [[ -z $directory || $typed == /* || $typed == "~"* ]]; then
    COMPREPLY=($(compgen -f -- "$typed"))
    return
  fi
  COMPREPLY=()
  while IFS= read -r name; do
    [[ -n $name ]] || continue
    if [[ -d $directory/$name ]]; then
      COMPREPLY+=("$name/")
      compopt -o nospace 2>/dev/null
    else
      COMPREPLY+=("$name")
    fi
  done < <(cd -- "$directory" 2>/dev/null && compgen -f -- "$typed")
}

_cubecases() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=
  ((COMP_CWORD > 0)) && previous=${COMP_WORDS[COMP_CWORD - 1]}
  local options="-C -j -h --directory --layout --seed --no-manifest --from --plan --jobs
    --solve --verify --judge --time-limit --memory-limit --report --html --first-failure
    --write-time-limit --stress --tries --max-n --help --version"

  # The value of an option, given as its own word ("--layout k"), or after
  # "=": one word where "=" does not break words ("--layout=k", whose
  # completions keep the "--layout=" before them), else two ("--layout" "="
  # "k", or "--layout" "=" while nothing follows it yet).
  local option=$previous value=$current prefix=
  if [[ $current == = && $previous == --* ]]; then
    value=
  elif [[ $previous == = && COMP_CWORD -ge 2 ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $current == --*=* ]]; then
    option=${current%%=*} value=${current#*=} prefix=$option=
  fi

  local IFS=$'\n'
  case $option in
    -C | --directory)
      COMPREPLY=($(compgen -d -- "$value")) ;;
    --layout)
      COMPREPLY=($(compgen -W $'dot\nkattis\npolygon\ncms' -- "$value")) ;;
    --from | --report | --html | --plan)
      _cubecases_files "$value" ;;
    --seed | -j | --jobs | --time-limit | --memory-limit | --tries | --max-n)
      # A number: nothing to offer.
      COMPREPLY=() ;;
    *)
      option=
      case $current in
        --*=*) COMPREPLY=() ;;
        -*)
          IFS=$' \t\n'
          COMPREPLY=($(compgen -W "$options" -- "$current")) ;;
        *)
          # Case files for --solve, programs for --judge and --stress.
          _cubecases_files "$current" ;;
      esac ;;
  esac
  if [[ -n $option && -n $prefix ]]; then
    COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
  fi
}
complete -o filenames -F _cubecases cubecases
