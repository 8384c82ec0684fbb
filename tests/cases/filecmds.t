# The commands ed, rm, del and dir, with editor and listing scripts that
# record their arguments.

=== ed runs the editor on a new function's file in its directory; the next use loads it
--- exec ed.sh
#!/bin/sh
echo "edit $1 in $(pwd)" >> $T/log
printf 'DEF %s AS /math/arith/add1;\n' "$1" > "$1"
--- env EDITOR=$T/ed.sh
--- dir w/sub
--- cwd w
--- stdin
ed newf
show 1 : newf ;
ed sub/other
show 1 : sub/other ;
--- stdout
kel> kel> 2
kel> kel> 2
kel> 
--- after log
edit newf in $T/w
edit other in $T/w/sub

=== ed drops the compiled definition, so the edited file is read again
--- exec ed.sh
#!/bin/sh
printf 'DEF f AS /math/arith/sub1;\n' > "$1"
--- file w/f
DEF f AS /math/arith/add1;
--- env EDITOR=$T/ed.sh
--- cwd w
--- stdin
show 10 : f ;
ed f
show 10 : f ;
--- stdout
kel> 11
kel> kel> 9
kel> 

=== rm and del delete the file and drop the definition
--- file w/f
DEF f AS /math/arith/add1;
--- file w/g
DEF g AS /math/arith/add1;
--- cwd w
--- stdin
show 1 : f ;
rm f
show 1 : f ;
del g
rm g
--- stdout
kel> 2
kel> kel> $T/w/f: no source definition
EXIT>  ? : $T/w/f
?
kel> kel> kel> 
--- stderr
$T/w/g: No such file or directory
--- gone w/f
--- gone w/g

=== with EDITOR unset and no editor on PATH the editor is vi; one that cannot be run is reported
--- env PATH=$T/nobin
--- cwd w
--- stdin
ed f
--- stdout
kel> kel> 
--- stderr
vi: No such file or directory

=== with EDITOR unset the system's editor on PATH is used, else vi
--- exec bin/editor
#!/bin/sh
echo "editor $1" >> $T/log
--- exec vibin/vi
#!/bin/sh
echo "vi $1" >> $T/log
--- cwd w
--- env PATH=$T/bin:$T/vibin
--- stdin
ed f
--- stdout
kel> kel> 
--- after log
editor f

=== VISUAL names the editor before EDITOR
--- exec visual.sh
#!/bin/sh
echo "visual $1" >> $T/log
--- exec ed.sh
#!/bin/sh
echo "editor $1" >> $T/log
--- env VISUAL=$T/visual.sh
--- env EDITOR=$T/ed.sh
--- cwd w
--- stdin
ed f
--- stdout
kel> kel> 
--- after log
visual f

=== vi is the editor when no editor is on PATH
--- exec vibin/vi
#!/bin/sh
echo "vi $1" >> $T/log
--- cwd w
--- env PATH=$T/vibin
--- stdin
ed f
--- stdout
kel> kel> 
--- after log
vi f

=== an EDITOR with blanks is split into words, never given to a shell
--- exec ed.sh
#!/bin/sh
for a; do printf '[%s]' "$a"; done >> $T/log
echo >> $T/log
--- env EDITOR=$T/ed.sh  -u NONE $(touch_x)
--- cwd w
--- stdin
ed f
ed %IMPORT
--- stdout
kel> kel> kel> 
--- after log
[-u][NONE][$(touch_x)][f]
[-u][NONE][$(touch_x)][%IMPORT]
--- gone w/touch_x

=== an editor named without a slash is found on PATH
--- exec bin/myed
#!/bin/sh
echo "edit $1 in $(pwd)" >> $T/log
printf 'DEF %s AS /math/arith/add1;\n' "$1" > "$1"
--- env EDITOR=myed
--- env PATH=$T/bin:/usr/bin:/bin
--- dir w
--- cwd w
--- stdin
ed newf
show 1 : newf ;
--- stdout
kel> kel> 2
kel> 
--- after log
edit newf in $T/w

=== an editor that fails is reported; it is run directly, never through a shell
--- exec ed.sh
#!/bin/sh
echo "args: $#: $1" >> $T/log
exit 3
--- env EDITOR=$T/ed.sh
--- cwd w
--- stdin
ed a;b$(touch_x)
--- stdout
kel> kel> 
--- stderr
$T/ed.sh: exited with status 3
--- after log
args: 1: a

=== ed of a built-in drops its code; the editor is not run where the directory is missing
--- exec ed.sh
#!/bin/sh
echo "edit $1 in $(pwd)" >> $T/log
--- env EDITOR=$T/ed.sh
--- stdin
show <1,2> : /math/arith/+ ;
ed /math/arith/+
show <1,2> : /math/arith/+ ;
--- stdout
kel> 3
kel> kel> /math/arith/+: no source definition
EXIT>  ? : /math/arith/+
?
kel> 
--- gone log

=== dir runs the listing program in the current directory with the words of the rest of the line
--- exec ls.sh
#!/bin/sh
printf '%s:' "$#" >> $T/log
for a; do printf '[%s]' "$a"; done >> $T/log
printf ' in %s\n' "$(pwd)" >> $T/log
--- env KELDIR=$T/ls.sh -a
--- dir w
--- cwd w
--- stdin
dir
dir   -l *.x{TAB}
--- stdout
kel> kel> kel> 
--- after log
1:[-a] in $T/w
3:[-a][-l][*.x] in $T/w

=== with KELDIR unset dir runs ls
--- file w/f
DEF f AS id;
--- dir w/sub
--- cwd w/sub
--- stdin
dir -p ..
--- stdout
kel> f
sub/
kel> 

=== settings of 65 characters or more are refused; 64 are accepted
--- env EDITOR=/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
--- env KELDIR=/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb
--- cwd w
--- stdin
ed f
dir
--- stdout
kel> kel> kel> 
--- env PATH=$T/nobin
--- stderr
Error: EDITOR in enviroment is longer than 62
vi: No such file or directory
/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb: No such file or directory
