# Import files: read when a directory node is made, their messages naming
# %IMPORT, and their re-reading after ed or rm of %IMPORT.

=== imported names resolve to their targets, wherever they point
--- file u/%IMPORT
FROM /math/arith IMPORT +, -;
FROM $T/lib IMPORT inc;
--- file lib/inc
DEF inc AS /math/arith/add1;
--- file u/twice
DEF twice AS inc | inc;
--- cwd u
--- stdin
show <5,3> : - ;
show 1 : twice ;
show 1 : inc ;
--- stdout
kel> 2
kel> 3
kel> 2
kel> 

=== every message of an import file names %IMPORT after the directory
--- file u/%IMPORT
FROM /m IMPORT f, f;
FROM /m IMPORT g h;
--- file v/%IMPORT
(* only a comment *)
--- file w/%IMPORT
IMPORT x;
--- file x/%IMPORT
FROM /m(*c*)IMPORT f;
--- file y/%IMPORT
FROM /m IMPORT ;
--- file z/%IMPORT
FROM // IMPORT f;
--- cwd u
--- stdin
show 1 : $T/v/a ;
show 1 : $T/w/a ;
show 1 : $T/x/a ;
show 1 : $T/y/a ;
show 1 : $T/z/a ;
--- stdout raw

Quenbrix FP 0.3Input error in $T/u/%IMPORT on line 1:
FROM /m IMPORT f, f;

{TAB}{TAB}   ^
duplicate imported identifier
Input error in $T/u/%IMPORT on line 2:
FROM /m IMPORT g h;

{TAB}{TAB} ^
comma or semicolon expected


kel> $T/v/a: no source definition
EXIT>  ? : $T/v/a
?
kel> Input error in $T/w/%IMPORT on line 1:
IMPORT x;

^
FROM expected
$T/w/a: no source definition
EXIT>  ? : $T/w/a
?
kel> Input error in $T/x/%IMPORT on line 1:
FROM /m(*c*)IMPORT f;

{TAB}^
IMPORT expected
$T/x/a: no source definition
EXIT>  ? : $T/x/a
?
kel> Input error in $T/y/%IMPORT on line 1:
FROM /m IMPORT ;

{TAB}       ^
function name expected
$T/y/a: no source definition
EXIT>  ? : $T/y/a
?
kel> Input error in $T/z/%IMPORT on line 1:
FROM // IMPORT f;

      ^
Invalid path name
$T/z/a: no source definition
EXIT>  ? : $T/z/a
?
kel> 

=== a name that a value refers to is not turned into an import
--- file u/%IMPORT
--- exec ed.sh
#!/bin/sh
printf 'FROM /math/arith IMPORT add1, sub1;\n' > %IMPORT
--- env EDITOR=$T/ed.sh
--- file v/usea
DEF usea AS $T/u/add1;
--- file u/add1
DEF add1 AS /math/arith/sub1;
--- cwd u
--- stdin
show 5 : $T/v/usea ;
ed %IMPORT
show 5 : $T/v/usea ;
show 5 : sub1 ;
--- stdout
kel> 4
kel> Input error in $T/u/%IMPORT on line 1:
FROM /math/arith IMPORT add1, sub1;

{TAB}{TAB}{TAB}    ^
identifies function elsewhere
kel> 4
kel> 4
kel> 

=== ed %IMPORT and rm %IMPORT read the imports again
--- file u/%IMPORT
FROM /math/arith IMPORT add1;
--- exec ed.sh
#!/bin/sh
echo "edit $1 in $(pwd)" >> $T/log
printf 'FROM /math/arith IMPORT sub1;\n' > %IMPORT
--- env EDITOR=$T/ed.sh
--- cwd u
--- stdin
show 1 : add1 ;
ed %IMPORT
show 1 : add1 ;
show 1 : sub1 ;
rm %IMPORT
show 1 : sub1 ;
rm %IMPORT
--- stdout
kel> 2
kel> kel> $T/u/add1: no source definition
EXIT>  ? : $T/u/add1
?
kel> 0
kel> kel> $T/u/sub1: no source definition
EXIT>  ? : $T/u/sub1
?
kel> kel> 
--- stderr
%IMPORT: No such file or directory
--- after log
edit %IMPORT in $T/u
--- gone u/%IMPORT

=== the import files of the start directory's ancestors are read as their nodes are made
--- file a/%IMPORT
FROM /math/arith IMPORT add1;
--- file a/b/%IMPORT
FROM /math/arith IMPORT sub1;
--- dir a/b
--- cwd a/b
--- stdin
show 1 : sub1 ;
show 1 : $T/a/add1 ;
--- stdout
kel> 0
kel> $T/a/add1: not a definition
?
kel> 

=== truncated and overlong import files are reported and what came before stays
--- file t/%IMPORT
FROM /math/arith IMPORT add1, (* a comment running past the end of one line of the stream, which is cut into pieces of 254 characters: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx *) sub1;
FROM /math/arith IMPORT minus
--- cwd t
--- stdin
show 1 : add1 | sub1 | minus ;
--- stdout raw

Quenbrix FP 0.3Input error in $T/t/%IMPORT on line 3:

^
comma or semicolon expected


kel> -1
kel> 

=== a binary import file is reported like any other
--- file-py b/%IMPORT
b"\x00\x01FROM\xff\xfe\n\x01\x02 IMPORT\n"
--- cwd b
--- stdin
--- stdout-py raw
"\nQuenbrix FP 0.3Input error in " + T + "/b/%IMPORT on line 2:\n\x01\x02 IMPORT\n\n^\nFROM expected\n\n\nkel> "

=== an import still named by a definition when its file is read again leaves the tree
--- file u/%IMPORT
FROM /math/arith IMPORT add1;
--- file v/usea
DEF usea AS $T/u/add1;
--- cwd u
--- stdin
show 5 : $T/v/usea ;
rm %IMPORT
show 5 : $T/v/usea ;
show 5 : add1 ;
rm $T/v/usea
show 5 : add1 ;
--- stdout
kel> $T/u/add1: not a definition
EXIT>  ? : $T/v/usea
?
kel> kel> $T/u/add1: not a definition
EXIT>  ? : $T/v/usea
?
kel> $T/u/add1: no source definition
EXIT>  ? : $T/u/add1
?
kel> kel> $T/u/add1: no source definition
EXIT>  ? : $T/u/add1
?
kel> 
--- gone u/%IMPORT
--- gone v/usea

=== an import file whose path has 4095 characters is read; one of 4096 is not
--- file {d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{e248}/%IMPORT
FROM /math/arith IMPORT add1;
--- file {d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{e249}/%IMPORT
FROM /math/arith IMPORT add1;
--- file {d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{e249}/g
DEF g AS add1;
--- cwd {d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{e248}
--- stdin-py
"show 1 : add1 ;\nshow 1 : " + T + ("/" + "d" * 254) * 15 + "/" + "e" * 249 + "/g ;\n"
--- stdout-py
"kel> 2\nkel> " + T + ("/" + "d" * 254) * 15 + "/" + "e" * 249 + "/add1: no source definition\n |EXIT>  ? : " + T + ("/" + "d" * 254) * 15 + "/" + "e" * 249 + "/add1\nEXIT>  ? : " + T + ("/" + "d" * 254) * 15 + "/" + "e" * 249 + "/g\n?\nkel> "

=== a new function made from a recycled import cell starts untraced
# add1 is traced, then becomes an import, then its cell is recycled by the
# removal of the import file; h is the next node made.
--- exec ed.sh
#!/bin/sh
printf 'FROM /math/arith IMPORT add1;\n' > %IMPORT
--- file u/h
DEF h AS /math/arith/sub1;
--- env EDITOR=$T/ed.sh
--- cwd u
--- stdin
trace on add1 ;
ed %IMPORT
show 1 : add1 ;
rm %IMPORT
show 1 : h ;
--- stdout
kel> kel> kel> 2
kel> kel> 0
kel> 
