# Bash completion for cubecases: its options, the names of its layouts, and
# file operands.  Installed as share/bash-completion/completions/cubecases;
# works sourced on its own too (it needs nothing from bash-completion).

_cubecases() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=
  ((COMP_CWORD > 0)) && previous=${COMP_WORDS[COMP_CWORD - 1]}
  local options="--directory --layout --seed --no-manifest --from --jobs --solve --verify
    --judge --time-limit --memory-limit --report --first-failure --stress --tries --max-n --help --version"

  local IFS=$'\n'
  case $previous in
    -C | --directory)
      COMPREPLY=($(compgen -d -- "$current"))
      return ;;
    --layout)
      COMPREPLY=($(compgen -W $'dot\nkattis\npolygon\ncms' -- "$current"))
      return ;;
    --from | --report)
      COMPREPLY=($(compgen -f -- "$current"))
      return ;;
    --seed | -j | --jobs | --time-limit | --memory-limit | --tries | --max-n)
      # A number: nothing to offer.
      COMPREPLY=()
      return ;;
  esac
  case $current in
    --*=*)
      COMPREPLY=() ;;
    -*)
      IFS=$' \t\n'
      COMPREPLY=($(compgen -W "$options" -- "$current")) ;;
    *)
      # Case files for --solve, programs for --judge and --stress.
      COMPREPLY=($(compgen -f -- "$current")) ;;
  esac
}
complete -o filenames -F _cubecases cubecases
