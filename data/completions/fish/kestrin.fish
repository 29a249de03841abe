# fish completion for kestrin
complete -c kestrin -l extract -x -a '(__fish_complete_directories)' -d 'The folder whose files are listed'
complete -c kestrin -l output -r -F -d "The list's file"
complete -c kestrin -l full-path -d "A line holds the file's full path"
complete -c kestrin -l subfolders -d 'Also list the files of every subfolder'
complete -c kestrin -l extension -d 'Names keep their extensions'
complete -c kestrin -l hidden -d 'Include hidden entries'
complete -c kestrin -s h -l help -d 'Show the usage'
complete -c kestrin -l version -d 'Show the name and version'
