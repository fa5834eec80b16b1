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
    --occasion)
      COMPREPLY=($(compgen -W "birthday christmas new-year wedding new-baby congratulations love thank-you" -- "$cur"))
      return ;;
    --language)
      COMPREPLY=($(compgen -W "en de fr es it pt pl ar ja zh" -- "$cur"))
      return ;;
    --title | --name | --seconds | --fps)
      return ;;
  esac
  COMPREPLY=($(compgen -W "--lines --photo --background --tune --title --occasion --name --language
                           --list-occasions --reset --out --web --from-page
                           --video --seconds --fps --force --help" -- "$cur"))
}
complete -F _make_greeting make-greeting
