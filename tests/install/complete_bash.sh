# shellcheck shell=bash
# Loads bash-completion and the velquorin completion into this bash, completes one command line
# as readline would hand it over, and prints the candidates as whole words.
# Usage: bash complete_bash.sh COMPLETION_FILE LINE
source /usr/share/bash-completion/bash_completion
source "$1"
line=$2

# Readline splits the line at blanks and at the word-break characters "=" and ":", each run of
# which is a word of its own.
words=()
read -ra tokens <<<"$line"
for token in "${tokens[@]}"; do
  while [[ -n $token ]]; do
    [[ $token =~ ^([=:]+|[^=:]+)(.*)$ ]]
    words+=("${BASH_REMATCH[1]}")
    token=${BASH_REMATCH[2]}
  done
done
[[ $line == *' ' ]] && words+=("")

COMP_WORDS=("${words[@]}")
COMP_CWORD=$((${#words[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
COMP_TYPE=9
COMPREPLY=()
_velquorin velquorin "${words[-1]}" "${words[-2]}"

# Bash replaces only the text after the last word break; show what the user ends up with.
last=${line##* }
kept=""
[[ $last =~ ^(.*[=:]) ]] && kept=${BASH_REMATCH[1]}
for reply in "${COMPREPLY[@]}"; do
  printf '%s%s\n' "$kept" "$reply"
done
