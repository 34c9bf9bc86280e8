# fish completion for velquorin: options, their values, and git refs for RANGE, --base and --head.
# Installed as share/fish/vendor_completions.d/velquorin.fish.
# Ref names may hold "$", "(", ")" and backticks: they are only printed as candidates, which fish
# quotes on insertion; nothing here evaluates them.

# Prints the branches, tags and remote branches of the repository named by an earlier --repo
# (or of the current directory), then HEAD.
function __velquorin_refs
    set -l repo .
    set -l tokens (commandline -opc)
    for i in (seq 2 (count $tokens))
        switch $tokens[$i]
            case --repo
                set -q tokens[(math $i + 1)]; and set repo $tokens[(math $i + 1)]
            case '--repo=*'
                set repo (string replace -- --repo= '' $tokens[$i])
        end
    end
    set repo (string replace -r -- '^~' $HOME $repo)
    git -C $repo for-each-ref --format='%(refname:short)' refs/heads refs/tags refs/remotes 2>/dev/null
    echo HEAD
end

# Candidates for RANGE: refs, or after "base.." the head refs (and :worktree) behind that prefix,
# or after "base..." the refs of the other side.
function __velquorin_range
    set -l token (commandline -ct)
    if string match -q -- '*...*' $token
        set -l base (string split -m1 -- ... $token)[1]
        for ref in (__velquorin_refs)
            echo $base...$ref
        end
    else if string match -q -- '*..*' $token
        set -l base (string split -m1 -- .. $token)[1]
        for ref in (__velquorin_refs) :worktree
            echo $base..$ref
        end
    else
        __velquorin_refs
    end
end

# True when no earlier word is one of the given long options (with or without "=value"); an
# option right before the cursor still counts as unused, since its value is being completed.
function __velquorin_unused
    set -l tokens (commandline -opc)
    test "$tokens[-1]" = --$argv[1]; and set -e tokens[-1]
    for option in $argv
        if contains -- --$option $tokens; or string match -q -- "--$option=*" $tokens
            return 1
        end
    end
end

# Review signals for --fail-on, after what the current comma-separated word already holds.
function __velquorin_fail_on
    set -l word (commandline -ct | string replace -r -- '^--fail-on=' '')
    set -l done_part (string match -r -- '^.*,' $word)
    for signal in any public-symbol-added public-symbol-deleted public-signature-changed type-annotations-changed signature-changed-with-unchanged-callers complexity-increased implementation-changed-without-test-movement path-changed-only
        echo "$done_part$signal"
    end
end

complete -c velquorin -f
complete -c velquorin -n '__velquorin_unused base' -l base -x -a '(__velquorin_refs)' -d 'Base ref used when RANGE is omitted'
complete -c velquorin -n '__velquorin_unused head' -l head -x -a '(__velquorin_refs; echo :worktree)' -d 'Head ref used when RANGE is omitted'
complete -c velquorin -n '__velquorin_unused format json' -l format -x -a 'yaml json sarif github markdown pytest' -d 'Output format'
complete -c velquorin -n '__velquorin_unused detail' -l detail -x -a 'normal verbose full' -d 'Report detail level'
complete -c velquorin -n '__velquorin_unused json format' -l json -d 'Emit the same report model as JSON'
complete -c velquorin -n '__velquorin_unused verbose' -l verbose -d 'Include per-item facts'
complete -c velquorin -n '__velquorin_unused limit' -l limit -x -a all -d 'Maximum number of report items to show, or "all"'
complete -c velquorin -n '__velquorin_unused caller-preview-limit' -l caller-preview-limit -x -d 'Maximum caller/test references to preview per report item'
complete -c velquorin -n '__velquorin_unused allow-parse-errors' -l allow-parse-errors -d 'Return partial facts when Python parse errors are present'
complete -c velquorin -n '__velquorin_unused repo' -l repo -x -a '(__fish_complete_directories)' -d 'Repository root'
complete -c velquorin -n '__velquorin_unused link-base' -l link-base -x -d 'Link each symbol of the markdown review to URL/PATH#LSTART-LEND'
complete -c velquorin -n '__velquorin_unused fail-on' -l fail-on -x -a '(__velquorin_fail_on)' -d 'Exit with status 3 when a shown item carries one of these signals'
complete -c velquorin -n '__velquorin_unused config no-config' -l config -r -F -d 'Read settings from [tool.velquorin] in this TOML file'
complete -c velquorin -n '__velquorin_unused no-config config' -l no-config -d 'Read no settings file'
complete -c velquorin -n '__velquorin_unused resolution' -l resolution -x -a 'names project' -d 'How references reach a changed symbol'
complete -c velquorin -n '__velquorin_unused test-reach' -l test-reach -x -a 'direct transitive' -d 'Which tests reach a change: direct callers, or through chains'
complete -c velquorin -s h -l help -d 'Print help'
complete -c velquorin -n 'not string match -q -- "-*" (commandline -ct)' -a '(__velquorin_range)' -d 'git ref'
