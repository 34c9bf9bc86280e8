# bash completion for velquorin: options, their values, and git refs for RANGE, --base and --head.
# Installed as share/bash-completion/completions/velquorin; needs the bash-completion helpers.
# shellcheck disable=SC2207  # compgen output: ref names and option words hold no blanks or globs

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

# Completes the current word as refs; after "base.." the head side, which may be :worktree.
_velquorin_complete_refs() {
  local with_worktree=$1 prefix="" word=$cur
  if [[ $word == *..* ]]; then
    prefix=${word%%..*}..
    word=${word#*..}
    with_worktree=1
  fi
  local refs
  refs=$(_velquorin_refs)
  [[ $with_worktree == 1 ]] && refs+=$'\n:worktree'
  local IFS=$'\n'
  COMPREPLY=($(compgen -P "$prefix" -W "$refs" -- "$word"))
  __ltrim_colon_completions "$prefix$word"
}

_velquorin() {
  local cur prev words cword split
  _init_completion -s -n : || return

  case $prev in
    --base)
      _velquorin_complete_refs 0
      return
      ;;
    --head)
      _velquorin_complete_refs 1
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W 'yaml json' -- "$cur"))
      return
      ;;
    --detail)
      COMPREPLY=($(compgen -W 'normal verbose full' -- "$cur"))
      return
      ;;
    --limit)
      COMPREPLY=($(compgen -W 'all' -- "$cur"))
      return
      ;;
    --resolution)
      COMPREPLY=($(compgen -W 'names project' -- "$cur"))
      return
      ;;
    --caller-preview-limit)
      return
      ;;
    --repo)
      _filedir -d
      return
      ;;
  esac
  $split && return

  # After "--" every word is RANGE.
  local i options_done=0
  for ((i = 1; i < cword; i++)); do
    [[ ${words[i]} == -- ]] && options_done=1
  done

  if [[ $options_done == 0 && $cur == -* ]]; then
    # Each option may be given once; --json excludes --format and the other way round.
    local option used available=()
    for option in --base --head --format --detail --json --verbose --limit \
      --caller-preview-limit --allow-parse-errors --repo --resolution --help; do
      used=0
      for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
          "$option" | "$option"=*) used=1 ;;
          --json) [[ $option == --format ]] && used=1 ;;
          --format | --format=*) [[ $option == --json ]] && used=1 ;;
        esac
      done
      [[ $used == 0 ]] && available+=("$option")
    done
    COMPREPLY=($(compgen -W "${available[*]}" -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi

  _velquorin_complete_refs 0
}

complete -F _velquorin velquorin
