# bash completion for wobix-xm                              -*- shell-script -*-
_wobix_xm() {
  local cur prev words cword
  _init_completion || return
  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in info | render | play) command=${words[i]} && break ;; esac
  done
  local sound="--rate --seconds --seek --start --repeat --gain --stereo --mute --solo --help"
  case $prev in
    -o | --output)
      _filedir '@(wav|flac|ogg)'
      return ;;
    --rate | --seconds | --seek | --start | --repeat | --gain | --stereo | --mute | --solo)
      return ;;
  esac
  case $command in
    "")
      COMPREPLY=($(compgen -W "info render play help --help --version" -- "$cur")) ;;
    info)
      if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W "--help" -- "$cur")); else _filedir xm; fi ;;
    render)
      if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W "-o --output --force $sound" -- "$cur")); else _filedir xm; fi ;;
    play)
      if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W "--loop $sound" -- "$cur")); else _filedir xm; fi ;;
  esac
}
complete -F _wobix_xm wobix-xm
