# The command line: -e and FILE operands run as if typed, with no banner, no
# prompt and nobody to answer; the exit status tells whether an error was
# reported (1) or a file could not be read (2).

=== -e runs one command; its output is the result alone
--- args
-e
show 5 : /sys/iota ;
--- stdout raw
<1,2,3,4,5>{NL}

=== files and -e commands run in the order given, in the start directory
--- file lib/f
DEF f AS /math/arith/add1;
--- file one
show 1 : f ;
(* a comment, then a command over two lines *)
show 2 :
  f ;
--- file two
show 3 : f ;
--- cwd lib
--- args
$T/one
-e
show 10 : f ;
../two
--- stdout raw
2
3
11
4{NL}

=== exit ends the whole run; the end of a file goes on with the next
--- file one
show 1 : /sys/id ;
--- file two
show 2 : /sys/id ;
exit
show 3 : /sys/id ;
--- file three
show 4 : /sys/id ;
--- args
one
two
three
--- stdout raw
1
2{NL}

=== "--" ends the options
--- file -e
show 7 : /sys/id ;
--- args
--
-e
--- stdout raw
7{NL}

=== a primitive's error report gives status 1, and the run goes on
--- args
-e
show a : /math/arith/add1 ;
-e
show 1 : /math/arith/add1 ;
--- stdout-py raw
"\n/math/arith/add1: not a number\na\nEXIT>  ? : /math/arith/add1\n?\n2\n"
--- status 1

=== an input error gives status 1
--- args
-e
show <1,2 : /sys/id ;
--- stdout raw
Input error on line 1:
show <1,2 : /sys/id ;

{TAB}  ^
object expected
EXIT>  ? : /sys/id
?{NL}
--- status 1

=== a missing ';' gives status 1
--- args
-e
show 1 : /sys/id
--- stdout raw
';' expected{NL}
--- status 1

=== an unknown command gives status 1
--- args
-e
shw 1 : /sys/id ;
--- stdout raw
Unknown command: shw 1 : /sys/id ;
{NL}
--- status 1

=== a function without a definition file gives status 1
--- args
-e
show 1 : nosuch ;
--- stdout raw
$T/nosuch: no source definition
EXIT>  ? : $T/nosuch
?{NL}
--- status 1

=== a bottom result without an error report is no error
--- args
-e
show ? : /sys/id ;
--- stdout raw
EXIT>  ? : /sys/id
?{NL}

=== a definition that does not parse is answered n; nothing is read from standard input
--- file lib/g
DEF g AS [ ;
--- cwd lib
--- args
-e
show 1 : g ;
--- stdin
y
--- stdout raw
Input error in $T/lib/g on line 1:
DEF g AS [ ;

{TAB}   ^
path expected
Do you wish to edit $T/lib/g ? n
$T/lib/g: no source definition
EXIT>  ? : $T/lib/g
?{NL}
--- status 1

=== a file that cannot be read gives status 2, names it, and nothing runs
--- file good
show 1 : /sys/id ;
--- dir adir
--- args
good
missing
adir
--- stdout raw
--- stderr
kel: missing: No such file or directory
kel: adir: Is a directory
--- status 2

=== unknown options and a missing command: one line and status 2
--- args
--frobnicate
--- stdout raw
--- stderr
kel: unknown option '--frobnicate'; try 'kel --help'
--- status 2

=== an unknown short option inside a group is named by its letter
--- args
-xe
show 1 : /sys/id ;
--- stdout raw
--- stderr
kel: unknown option '-x'; try 'kel --help'
--- status 2

=== -e without its command
--- args
-e
--- stdout raw
--- stderr
kel: option '-e' needs a command; try 'kel --help'
--- status 2

=== --version
--- args
--version
--- stdout raw
Quenbrix FP 0.3{NL}

=== without arguments standard input is read as before, banner and prompts included
--- stdin
show 5 : /sys/iota ;
--- stdout raw
{NL}Quenbrix FP 0.3{NL}{NL}kel> <1,2,3,4,5>
kel> 

=== a failed deletion gives status 1
--- args
-e
rm nosuch
--- stdout raw
--- stderr
$T/nosuch: No such file or directory
--- status 1

=== a bad depth gives status 1
--- args
-e
depth x
--- stdout raw
Error: depth must be integer in range 0..32767{NL}
--- status 1

=== an editor that cannot be run gives status 1
--- env PATH=$T/nobin
--- args
-e
ed f
--- stdout raw
--- stderr
vi: No such file or directory
--- status 1

=== an EDITOR refused as too long gives status 1
--- env EDITOR=/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
--- args
-e
show 1 : /sys/id ;
--- stdout raw
1{NL}
--- stderr
Error: EDITOR in enviroment is longer than 62
--- status 1

=== reports about a script's text name the file and its physical line; -e texts do not
--- file f.fp
show 1 : /sys/id ;

show 1 : ;
show <1,
 2 : /sys/id ;
show <7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7> : /sys/length ;
shw x
depth x
show 1 : /sys/id
--- file g.fp
trace of f ;
--- args
f.fp
g.fp
-e
show 1 : ;
--- stdout raw
1
f.fp:3: Input error:
show 1 : ;

{TAB} ^
path expected
?: Invalid function/form definition
?
f.fp:5: Input error:
 2 : /sys/id ;

   ^
object expected
EXIT>  ? : /sys/id
?
150
f.fp:7: Unknown command: shw x
{NL}f.fp:8: Error: depth must be integer in range 0..32767
f.fp:9: ';' expected
g.fp:1: trace [on|off] f1 f2 f3 ... ;
Input error on line 1:
show 1 : ;

{TAB} ^
path expected
?: Invalid function/form definition
?{NL}
--- status 1

=== - runs standard input as a script, named <stdin>
--- args
-
-e
show 2 : /sys/id ;
--- stdin
show 1 : /sys/id ;
show 1 : ;
--- stdout raw
1
<stdin>:2: Input error:
show 1 : ;

{TAB} ^
path expected
?: Invalid function/form definition
?
2{NL}
--- status 1

=== an unreadable file before a readable one: status 2 and nothing runs
--- file good
show 1 : /sys/id ;
--- args
missing
good
--- stdout raw
--- stderr
kel: missing: No such file or directory
--- status 2
