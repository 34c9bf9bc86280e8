# Completes one command line in an interactive zsh inside a pseudo-terminal, with compinit and
# the velquorin completion loaded, and prints every candidate the completion system adds, as the
# whole word the user would see.
# Usage: zsh -f complete_zsh.zsh COMPLETION_DIR LINE
zmodload zsh/zpty

# compadd is wrapped to print each match it adds before adding it ("-O", "-A" and "-D" calls
# only collect matches and pass through); a post-function ends the shell once completion is
# done.
setup='PROMPT= RPROMPT= PS2=
fpath=('${(q)1}' $fpath)
autoload -Uz compinit && compinit -u -D
bindkey "^I" complete-word
compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a __hits; local -A __o
  builtin compadd -A __hits "$@"
  zparseopts -E -A __o P: p:
  local __h; for __h in $__hits; do print -r -- "<<""match:$IPREFIX${__o[-p]}${__o[-P]}$__h>>"; done
  builtin compadd "$@"
}
__done() { print -r -- "<<""done>>"; exit }
comppostfuncs=(__done)
'

zpty shell zsh -f -i
zpty -w shell "$setup"
zpty -w -n shell "$2"$'\t'
output=
while zpty -r shell line; do
  output+=$line
  [[ $line == *'<<done>>'* ]] && break
done
zpty -d shell
for line in ${(f)output}; do
  line=${line//$'\r'/}
  while [[ $line == *'<<match:'*'>>'* ]]; do
    rest=${line#*<<match:}
    print -r -- ${rest%%>>*}
    line=${rest#*>>}
  done
done
