# bash completion for make-greeting                         -*- shell-script -*-
_make_greeting() {
  local cur prev words cword
  _init_completion || return
  case $prev in
    --photo | --background)
      _filedir '@(jpg|jpeg|png|heic|heif|webp|tif|tiff|gif|JPG|JPEG|PNG|HEIC|HEIF|WEBP|TIF|TIFF|GIF)'
      return ;;
    --lines)
      _filedir
      return ;;
    --tune)
      _filedir xm
      return ;;
    --out)
      _filedir -d
      return ;;
    --web | --from-page)
      _filedir '@(html|htm)'
      return ;;
    --video)
      _filedir mp4
      return ;;
    --title | --seconds | --fps)
      return ;;
  esac
  COMPREPLY=($(compgen -W "--lines --photo --background --tune --title --reset --out --web --from-page
                           --video --seconds --fps --force --help" -- "$cur"))
}
complete -F _make_greeting make-greeting
