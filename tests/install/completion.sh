#!/usr/bin/env bash
# Loads one shell's velquorin completion in that shell and checks the candidates it offers for
# each line of completion_cases.txt.
# Usage: completion.sh bash|zsh|fish VELQUORIN_BINARY SOURCE_DIR
set -euo pipefail
shell=$1 binary=$2 source_dir=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/install/common.sh
. "$here/common.sh"

make_repo "$scratch/repo" main feature tag:v1.0
make_repo "$scratch/other" trunk far-branch
mkdir -p "$scratch/dirs/sub"
touch "$scratch/dirs/some.txt"
options=$(help_options "$binary" | tr '\n' ' ')

lines=()
expected=()
while IFS='|' read -r line want; do
  case $line in '#'* | '') continue ;; esac
  for var in line want; do
    value=${!var}
    value=${value//@OTHER@/$scratch/other}
    value=${value//@DIRS@/$scratch/dirs}
    value=${value//@OPTIONS@/$options}
    printf -v "$var" '%s' "$value"
  done
  lines+=("$line")
  expected+=("$want")
done <"$here/completion_cases.txt"

cd "$scratch/repo"
# zsh completes every line in one session (compinit is slow to start): "N<tab>candidate" lines.
if [ "$shell" = zsh ]; then
  timeout 300 zsh -f "$here/complete_zsh.zsh" "$source_dir/completions" "${lines[@]}" \
    >"$scratch/zsh" || fail "zsh: completing failed"
fi

# candidates N: the words the shell offers for the N-th line, one per line.
candidates() {
  local line=${lines[$1]}
  case $shell in
    bash) bash "$here/complete_bash.sh" "$source_dir/completions/velquorin.bash" "$line" ;;
    zsh) sed -n "s/^$(($1 + 1))\t//p" "$scratch/zsh" ;;
    fish)
      LINE=$line fish --no-config -c \
        'source $argv[1]; or exit 1; complete -C $LINE | string replace -r "\t.*" ""; true' \
        "$source_dir/completions/velquorin.fish"
      ;;
  esac
}

for i in "${!lines[@]}"; do
  # Directories may come with a trailing "/" (fish) or repeated (zsh's file completion).
  got=$(candidates "$i" | sed 's|/$||' | sort -u | tr '\n' ' ') \
    || fail "$shell: completing [${lines[i]}] failed"
  want=$(tr ' ' '\n' <<<"${expected[i]}" | sed '/^$/d' | sort -u | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "$shell: [${lines[i]}] offers [$got], expected [$want]"
done
finish
