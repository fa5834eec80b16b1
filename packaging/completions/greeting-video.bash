# bash completion for greeting-video                        -*- shell-script -*-
_greeting_video() {
  local cur prev words cword
  _init_completion || return
  case $prev in
    --data)
      _filedir -d
      return ;;
    --seconds | --fps)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--data --seconds --fps --force --help" -- "$cur"))
  else
    _filedir mp4
  fi
}
complete -F _greeting_video greeting-video
