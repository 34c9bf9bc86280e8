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
# Ref names that run commands, or expand, if a completion ever evaluates them; each would leave
# a pwned-N file in the current directory. Made with plumbing, as a fetch would bring them.
make_repo "$scratch/hostile" main
# shellcheck disable=SC2016  # the names are meant literally
for ref in 'heads/$(touch${IFS}pwned-1)' 'heads/`touch${IFS}pwned-2`' \
  'heads/x;touch${IFS}pwned-3;y' 'tags/{pwned-4,$HOME}' 'heads/feature/$(touch${IFS}pwned-5)' \
  "heads/q'\$(touch\${IFS}pwned-6)'" 'heads/$HOME&&touch${IFS}pwned-7'; do
  git -C "$scratch/hostile" update-ref "refs/$ref" HEAD
done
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
    value=${value//@HOSTILE@/$scratch/hostile}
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
  read -ra words <<<"${expected[i]}"
  # Candidates are offered quoted the way each shell quotes them (fish quotes what it inserts
  # itself), so that the inserted word reads back as the name, never as code.
  if [ "$shell" = bash ]; then
    for w in "${!words[@]}"; do printf -v "words[w]" '%q' "${words[w]}"; done
  elif [ "$shell" = zsh ] && [ ${#words[@]} -gt 0 ]; then
    mapfile -t words < <(zsh -fc 'for w in "$@"; do print -r -- ${(q)w}; done' _ "${words[@]}")
  fi
  want=$(printf '%s\n' "${words[@]}" | sed '/^$/d' | sort -u | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "$shell: [${lines[i]}] offers [$got], expected [$want]"
done
pwned=$(find "$scratch" -name 'pwned-*')
[ -z "$pwned" ] || fail "$shell: completing ran a ref name: $pwned"
finish
