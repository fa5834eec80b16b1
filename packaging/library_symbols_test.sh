#!/usr/bin/env bash
# What libwobix exports: the file is libwobix.so.<version> with the SONAME
# libwobix.so.1, and its dynamic symbols are exactly the functions wobix.h
# declares (under the version node WOBIX_1): no C++ name, nothing of the
# player's insides or of libstdc++. With a symbols file (the package's), it
# lists exactly those symbols, each under WOBIX_1, none newer than VERSION.
#   packaging/library_symbols_test.sh LIBRARY WOBIX_H VERSION [SYMBOLS]
set -uo pipefail
library=$1 header=$2 version=$3 symbols=${4:-}
fail() {
  echo "$*"
  exit 1
}
[ "${library##*/}" = "libwobix.so.$version" ] || fail "the library's file is ${library##*/}, not libwobix.so.$version"
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libwobix.so.1 ] || fail "SONAME is '$soname', not libwobix.so.1"
# nm shows a symbol's version after @ or @@ (binutils 2.39 and later).
exported=$(nm -D --defined-only "$library" | awk '{print $NF}' | sed 's/@.*//' | sort -u)
declared=$(sed 's|//.*||' "$header" | grep -o '\bwobix_[a-z0-9_]*[[:space:]]*(' | tr -d '( \t' | sort -u)
[ -n "$declared" ] || fail "$header declares no wobix_ function"
extra=$(comm -23 <(grep -vx WOBIX_1 <<<"$exported") <(echo "$declared"))
missing=$(comm -13 <(echo "$exported") <(echo "$declared"))
[ -z "$extra" ] || fail "exported besides wobix.h's functions: $(echo $extra | cut -c 1-300)"
[ -z "$missing" ] || fail "declared in wobix.h but not exported: $(echo $missing)"
nm -D --defined-only "$library" | grep -q '@@WOBIX_1$' || fail "the symbols carry no version node WOBIX_1"
if [ -n "$symbols" ]; then
  head -n 1 "$symbols" | grep -qx 'libwobix.so.1 libwobix1 #MINVER#' || fail "$symbols does not open with libwobix.so.1 libwobix1"
  listed=$(grep '^ ' "$symbols" | awk '{print $1}' | sort -u)
  [ "$(sed 's/@.*//' <<<"$listed")" = "$exported" ] ||
    fail "$symbols lists $(sed 's/@.*//' <<<"$listed" | tr '\n' ' ')but the library exports $(echo $exported)"
  ! grep -v '@WOBIX_1$' <<<"$listed" | grep -q . || fail "$symbols has symbols outside WOBIX_1: $(grep -v '@WOBIX_1$' <<<"$listed" | tr '\n' ' ')"
  while read -r name since; do
    dpkg --compare-versions "$since" le "$version" || fail "$symbols: $name since $since, newer than $version"
  done < <(grep '^ ' "$symbols")
fi
echo "${library##*/} (SONAME $soname) exports the $(wc -l <<<"$declared") functions of wobix.h and nothing else${symbols:+, all listed in ${symbols##*/}}"
