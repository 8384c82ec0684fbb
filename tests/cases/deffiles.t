# Definition files: loading on first use, the edit question, the 8-character
# rule for file names, and host directories with long or odd names.

=== a definition is loaded on first use and kept; a missing file is looked for again
--- file lib/inc
DEF inc AS /math/arith/add1;
--- cwd lib
--- stdin
show 1 : inc ;
show 2 : inc ;
show 1 : nofile ;
show 1 : nofile ;
--- stdout
kel> 2
kel> 3
kel> $T/lib/nofile: no source definition
EXIT>  ? : $T/lib/nofile
?
kel> $T/lib/nofile: no source definition
EXIT>  ? : $T/lib/nofile
?
kel> 

=== names in a definition are read in the file's own directory
--- file lib/sub/twice
DEF twice AS inc | inc;
--- file lib/sub/inc
DEF inc AS /math/arith/add1;
--- cwd lib
--- stdin
show 1 : sub/twice ;
--- stdout
kel> 3
kel> 

=== a file that does not parse: the question, and the answers n, other, y and end of input
--- exec ed.sh
#!/bin/sh
echo "edit $1 in $(pwd)" >> $T/log
printf 'DEF f AS /math/arith/add1;\n' > "$1"
--- file a/f
DEF f AS EACH ;
--- file a/g
DEF g AS [ ;
--- env EDITOR=$T/ed.sh
--- cwd a
--- stdin
show 1 : f ;
no thanks
show 1 : f ;

ok
yes please
show 1 : f ;
show 1 : g ;
--- stdout
kel> Input error in $T/a/f on line 1:
DEF f AS EACH ;

{TAB}      ^
path expected
Do you wish to edit $T/a/f ? $T/a/f: no source definition
EXIT>  ? : $T/a/f
?
kel> Input error in $T/a/f on line 1:
DEF f AS EACH ;

{TAB}      ^
path expected
Do you wish to edit $T/a/f ? Respond with y or n
Respond with y or n
2
kel> 2
kel> Input error in $T/a/g on line 1:
DEF g AS [ ;

{TAB}   ^
path expected
Do you wish to edit $T/a/g ? $T/a/g: no source definition
EXIT>  ? : $T/a/g
?
kel> 
--- after log
edit f in $T/a

=== the answer is the next line, not the tail of a long command line; only its first character counts
--- exec ed.sh
#!/bin/sh
echo "edit $1" >> $T/log
--- file a/f
DEF f AS EACH ;
--- env EDITOR=$T/ed.sh
--- cwd a
--- stdin-py
"show 1 : f ;" + " " * 260 + "y\n" + "n" + "y" * 300 + "\n" + "show 7 : /sys/id ;\n"
--- stdout
kel> Input error in $T/a/f on line 1:
DEF f AS EACH ;

{TAB}      ^
path expected
Do you wish to edit $T/a/f ? $T/a/f: no source definition
EXIT>  ? : $T/a/f
?
kel> 7
kel> 
--- gone log

=== a long name lives in the file of its first 8 characters, which must name it in full
--- file d/verylong
DEF verylongname AS /math/arith/sub1;
--- cwd d
--- stdin
show 5 : verylongname ;
show 5 : verylongother ;
n
--- stdout
kel> 4
kel> Input error in $T/d/verylongother on line 1:
DEF verylongname AS /math/arith/sub1;

{TAB}{TAB}^
Definition name wrong
Do you wish to edit $T/d/verylong ? $T/d/verylongother: no source definition
EXIT>  ? : $T/d/verylongother
?
kel> 

=== directory names are used whole, however long, and may hold blanks and commas
--- file my fp, (the library)/a directory name longer than eight/inc
DEF inc AS /math/arith/add1;
--- cwd my fp, (the library)/a directory name longer than eight
--- stdin
show 41 : inc ;
--- stdout
kel> 42
kel> 

=== a start directory deeper than sixty-four characters is kept
--- file abcdefghijklmnop/abcdefghijklmnop/abcdefghijklmnop/abcdefghijklmnop/abcdefghijklmnop/inc
DEF inc AS /math/arith/add1;
--- cwd abcdefghijklmnop/abcdefghijklmnop/abcdefghijklmnop/abcdefghijklmnop/abcdefghijklmnop
--- stdin
show 1 : inc ;
--- stdout
kel> 2
kel> 

=== a path longer than the host allows is refused, never overflowed
--- stdin-py
"show 1 : " + "".join("/d" + "x" * 200 for _ in range(30)) + " ;\n"
--- stdout-py
"kel> " + "".join("/d" + "x" * 200 for _ in range(30)) + ": invalid name for function\n" + "".join("/d" + "x" * 200 for _ in range(30)) + ": no source definition\nEXIT>  ? : " + "".join("/d" + "x" * 200 for _ in range(30)) + "\n?\nkel> "

=== truncated, empty and overlong definition files are reported
--- file t/trunc
DEF trunc AS EACH /math/arith/add1
--- file t/empty
--- file t/long
DEF long AS /math/arith/add1 (* a comment that runs on and on, far beyond the width of one line of the stream: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx *) ;
--- cwd t
--- stdin
show 1 : trunc ;
n
show 1 : empty ;
n
show 1 : long ;
--- stdout
kel> Input error in $T/t/trunc on line 1:

^
'END' expected
Do you wish to edit $T/t/trunc ? $T/t/trunc: no source definition
EXIT>  ? : $T/t/trunc
?
kel> Input error in $T/t/empty on line 0:

^
DEF expected
Do you wish to edit $T/t/empty ? $T/t/empty: no source definition
EXIT>  ? : $T/t/empty
?
kel> 2
kel> 

=== a binary definition file is reported like any other that does not parse
--- file-py t/binary
b"\x00\x01\xff\xfeDEF\x00 binary AS \n\x01\x80\xff\x00 AS ;\n"
--- cwd t
--- stdin
show 1 : binary ;
n
--- stdout-py
"kel> Input error in " + T + "/t/binary on line 2:\n\x01\udc80\udcff\n^\nDEF expected\nDo you wish to edit " + T + "/t/binary ? " + T + "/t/binary: no source definition\nEXIT>  ? : " + T + "/t/binary\n?\nkel> "

=== a definition file whose path has 4095 characters is loaded; one of 4096 is refused
--- file {d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/f
DEF f AS /math/arith/add1;
--- cwd {d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}/{d254}
--- stdin
show 1 : f ;
show 1 : fg ;
--- stdout-py
"kel> 2\nkel> " + "".join(T + ("/" + "d" * 254) * 16 + "/fg: " + m + "\n" for m in ("invalid name for function", "no source definition")) + "EXIT>  ? : " + T + ("/" + "d" * 254) * 16 + "/fg\n?\nkel> "
