# Completes command lines in one interactive zsh inside a pseudo-terminal, with compinit and the
# velquorin completion loaded, and prints every candidate the completion system adds for the
# N-th line as "N<tab>candidate", the candidate as the whole word the user would see.
# Usage: zsh -f complete_zsh.zsh COMPLETION_DIR LINE...
zmodload zsh/zpty
compdir=$1
shift

# compadd is wrapped to print each match it adds before adding it ("-O", "-A" and "-D" calls
# only collect matches and pass through); a post-function marks the end of each completion.
# No listing is shown, so only these lines and the echo of the typed text come back.
setup='PROMPT= RPROMPT= PS2=
unsetopt auto_list list_ambiguous
fpath=('${(q)compdir}' $fpath)
autoload -Uz compinit && compinit -u -D
bindkey "^I" complete-word
bindkey "^U" kill-whole-line
compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a __hits; local -A __o
  builtin compadd -A __hits "$@"
  zparseopts -E -A __o P: p:
  local __h; for __h in $__hits; do print -r -- "<<""match:$IPREFIX${__o[-p]}${__o[-P]}$__h>>"; done
  builtin compadd "$@"
}
__done() { print -r -- "<<""done>>" }
comppostfuncs=(__done)
'

zpty shell zsh -f -i
zpty -w shell "$setup"
integer n=0
for typed in "$@"; do
  (( n++ ))
  # The hook is set again before each completion: the completion system empties the list.
  zpty -w shell 'comppostfuncs=(__done)'
  zpty -w -n shell "$typed"$'\t'
  output=
  while zpty -r shell line; do
    output+=$line
    [[ $line == *'<<done>>'* ]] && break
  done
  zpty -w -n shell $'\C-u'
  for line in ${(f)output}; do
    line=${line//$'\r'/}
    while [[ $line == *'<<match:'*'>>'* ]]; do
      rest=${line#*<<match:}
      print -r -- "$n"$'\t'"${rest%%>>*}"
      line=${rest#*>>}
    done
  done
done
zpty -d shell
