# fish completion for vellumix. Its options are the ones `vellumix --help`
# lists; tests/packaging checks that none is missing.

set -l commands sync list import
set -l no_command "not __fish_seen_subcommand_from $commands"
complete -c vellumix -f
complete -c vellumix -n $no_command -a sync -d 'Download every due track of the list, then exit'
complete -c vellumix -n $no_command -a list -d 'Print the tracks of the list'
complete -c vellumix -n $no_command -a import -d 'Record the tracks of folders as saved'
complete -c vellumix -n '__fish_seen_subcommand_from import' -x -a '(__fish_complete_directories)'
complete -c vellumix -s h -l help -d 'Show the usage and exit'
complete -c vellumix -s v -l version -d 'Show the version and exit'
complete -c vellumix -l folder -x -a '(__fish_complete_directories)' -d 'Download into this folder'
complete -c vellumix -l parallel -x -a '1 2 3 4 5 6 7 8' -d 'Tracks downloaded side by side'
complete -c vellumix -l resolves -x -a '1 2 3 4 5 6 7 8' -d 'Track pages looked up side by side'
complete -c vellumix -l connections -x -a '1 2 3 4 5 6 7 8' -d 'Connections per file'
complete -c vellumix -l limit -x -d 'Speed limit of all downloads together, KiB/s (0: none)'
complete -c vellumix -l proxy -x -a 'none system' -d 'Proxy for every request'
complete -c vellumix -l all-pages -d 'Read every page the list page links to'
complete -c vellumix -l no-all-pages -d 'Read the list page alone, whatever the settings say'
complete -c vellumix -l skip-collected -d 'Pass over tracks saved before'
complete -c vellumix -l no-skip-collected -d 'Pass over nothing, whatever the settings say'
complete -c vellumix -l fix-tags -d 'Rewrite code page 936 tags of the saved tracks as Unicode'
complete -c vellumix -l new-only -d 'Only tracks never saved and new since the first such run'
complete -c vellumix -l playlist -d 'Save a playlist of the list in the folder after the run'
complete -c vellumix -l media-base -x -d 'The media server, an http or https address ending in /'
complete -c vellumix -l language -x -a 'zh en system' -d 'The language of the words for this run'
complete -c vellumix -l json -d 'One JSON object per event'
complete -c vellumix -l quiet -d 'Report failures only'
