# fish completion for kestrin
complete -c kestrin -l extract -x -a '(__fish_complete_directories (commandline -ct | string replace -r -- "^--[^=]*=" ""))' -d 'The folder whose files are listed'
complete -c kestrin -l output -r -F -d "The list's file"
complete -c kestrin -l full-path -d "A line holds the file's full path"
complete -c kestrin -l subfolders -d 'Also list the files of every subfolder'
complete -c kestrin -l extension -d 'Names keep their extensions'
complete -c kestrin -l hidden -d 'Include hidden entries'
complete -c kestrin -l exclude -x -d 'Leave out files and folders matching the wildcard'
complete -c kestrin -l max-depth -x -d 'With --subfolders, list files down to this level'
complete -c kestrin -l csv -d 'Write CSV records in place of the lines'
complete -c kestrin -l csv-raw -d 'With --csv, no quote mark before fields that look like formulas'
complete -c kestrin -l csv-bom -d 'With --csv, start with a UTF-8 byte-order mark'
complete -c kestrin -l summary -d 'End with a summary line'
complete -c kestrin -l progress -n 'not __fish_seen_argument -l no-progress' -d 'Show a progress line'
complete -c kestrin -l no-progress -n 'not __fish_seen_argument -l progress' -d 'Show no progress line'
complete -c kestrin -s h -l help -d 'Show the usage'
complete -c kestrin -l version -d 'Show the name and version'
