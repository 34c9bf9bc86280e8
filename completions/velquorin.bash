# bash completion for velquorin: options, their values, and git refs for RANGE, --base and --head.
# Installed as share/bash-completion/completions/velquorin; needs the bash-completion helpers.
#
# Ref names come from the repository and may hold "$", "(", ")", backticks and ";": candidates
# are never handed to compgen -W (which expands its word list) or eval; they are matched in a
# loop and offered shell-quoted, so they complete as themselves.

# What each option's value completes to: a word list, or @refs (base refs), @head-refs (refs and
# :worktree), @dirs (directories), @files (files), @signals (a comma-separated list of review
# signals) or @none. One line per option.
declare -gA _velquorin_values=(
  [--base]=@refs
  [--head]=@head-refs
  [--format]='yaml json sarif github markdown pytest'
  [--detail]='normal verbose full'
  [--limit]=all
  [--caller-preview-limit]=@none
  [--repo]=@dirs
  [--link-base]=@none
  [--fail-on]=@signals
  [--config]=@files
  [--resolution]='names project'
  [--test-reach]='direct transitive'
)
# Options without a value.
declare -ga _velquorin_flags=(--json --verbose --allow-parse-errors --no-config --help)
# Options that exclude each other: each excludes the ones listed for it.
declare -gA _velquorin_excludes=(
  [--json]=--format
  [--format]=--json
  [--config]=--no-config
  [--no-config]=--config
)

# Adds every line of standard input that starts with $2 to COMPREPLY, shell-quoted, behind the
# prefix $1 (text the user typed, kept as it is). A typed prefix may itself be quoted already.
_velquorin_add_matching() {
  local prefix=$1 word=$2 candidate quoted check_quoted=0
  local -a candidates
  mapfile -t candidates
  # Only a typed backslash or quote can make the quoted form match where the name does not.
  [[ $word == *[\\\'\"]* ]] && check_quoted=1
  for candidate in "${candidates[@]}"; do
    if [[ -n $candidate && $candidate == "$word"* ]]; then
      printf -v quoted '%q' "$candidate"
    elif ((check_quoted)) && [[ -n $candidate ]]; then
      printf -v quoted '%q' "$candidate"
      [[ $quoted == "$word"* ]] || continue
    else
      continue
    fi
    COMPREPLY+=("$prefix$quoted")
  done
}

# Prints the branches, tags and remote branches of the repository named by an earlier --repo
# (or of the current directory), then HEAD.
_velquorin_refs() {
  local repo=. i
  for ((i = 1; i < cword; i++)); do
    if [[ ${words[i]} == --repo ]]; then
      repo=${words[i + 1]}
    elif [[ ${words[i]} == --repo=* ]]; then
      repo=${words[i]#--repo=}
    fi
  done
  [[ $repo == \~* ]] && repo=$HOME${repo#\~}
  git -C "$repo" for-each-ref --format='%(refname:short)' refs/heads refs/tags refs/remotes \
    2>/dev/null
  echo HEAD
}

# Completes the current word as refs; after "base.." the head side, which may be :worktree;
# after "base..." the other side of a merge-base range.
_velquorin_complete_refs() {
  local with_worktree=$1 prefix="" word=$cur
  if [[ $word == *...* ]]; then
    prefix=${word%%...*}...
    word=${word#*...}
  elif [[ $word == *..* ]]; then
    prefix=${word%%..*}..
    word=${word#*..}
    with_worktree=1
  fi
  COMPREPLY=()
  _velquorin_add_matching "$prefix" "$word" < <(
    _velquorin_refs
    [[ $with_worktree == 1 ]] && echo :worktree
  )
  __ltrim_colon_completions "$prefix$word"
}

# Completes the value of option $1.
_velquorin_complete_value() {
  local values=${_velquorin_values[$1]}
  case $values in
    @refs) _velquorin_complete_refs 0 ;;
    @head-refs) _velquorin_complete_refs 1 ;;
    @dirs) _filedir -d ;;
    @files) _filedir ;;
    @signals)
      # A comma-separated list: each candidate is what the word already holds up to its last
      # comma, then one signal, offered quoted as a whole like every other candidate.
      local done_part="" signal
      [[ $cur == *,* ]] && done_part=${cur%,*},
      COMPREPLY=()
      _velquorin_add_matching "" "$cur" < <(
        for signal in any public-symbol-added public-symbol-deleted public-signature-changed \
          type-annotations-changed signature-changed-with-unchanged-callers \
          complexity-increased implementation-changed-without-test-movement path-changed-only; do
          printf '%s%s\n' "$done_part" "$signal"
        done
      )
      ;;
    @none) ;;
    *)
      local -a list
      read -ra list <<<"$values"
      COMPREPLY=()
      _velquorin_add_matching "" "$cur" < <(printf '%s\n' "${list[@]}")
      ;;
  esac
}

# True when option $1 (or one it excludes) is among the words before the cursor.
_velquorin_option_used() {
  local option i other
  for option in "$1" ${_velquorin_excludes[$1]-}; do
    for ((i = 1; i < cword; i++)); do
      other=${words[i]}
      [[ $other == "$option" || $other == "$option"=* ]] && return 0
    done
  done
  return 1
}

_velquorin() {
  local cur prev words cword split
  _init_completion -s -n : || return

  if [[ -n ${_velquorin_values[$prev]+set} ]]; then
    _velquorin_complete_value "$prev"
    return
  fi
  $split && return

  # After "--" every word is RANGE.
  local i options_done=0
  for ((i = 1; i < cword; i++)); do
    [[ ${words[i]} == -- ]] && options_done=1
  done

  if [[ $options_done == 0 && $cur == -* ]]; then
    # Each option may be given once.
    local option
    COMPREPLY=()
    for option in "${!_velquorin_values[@]}" "${_velquorin_flags[@]}"; do
      _velquorin_option_used "$option" || _velquorin_add_matching "" "$cur" <<<"$option"
    done
    return
  fi

  _velquorin_complete_refs 0
}

complete -F _velquorin velquorin
