# The banner, the prompt and the command loop.

=== end of input at the prompt ends the program
--- stdin
--- stdout
kel> 

=== exit ignores the rest of its line; nothing after it is read
--- stdin
exit now
show <1> : id ;
--- stdout
kel> 

=== exit followed by a semicolon is still exit
--- stdin
exit;
--- stdout
kel> 

=== unknown words print the rest of the line, its line feed included
--- stdin
exitnow
EXIT
foo bar baz
--- stdout
kel> Unknown command: exitnow

kel> Unknown command: EXIT

kel> Unknown command: foo bar baz

kel> 

=== blank lines and comments at the prompt wait without a new prompt
--- stdin
   

(* a comment *)
(* a (* nested *) comment
   spanning lines *)   exitnow
--- stdout
kel> Unknown command: exitnow

kel> 

=== a comment left open at the end of input ends the program
--- stdin
(* never closed
exitnow
--- stdout
kel> 

=== only the first show of a line runs; the rest of the line is dropped
--- stdin
show <1,2> : /math/arith/+ ; show 3 : /math/arith/add1 ;
--- stdout
kel> 3
kel> 

=== the tail of a long line is dropped however long, in a comment or not
--- file victim
keep me
--- stdin-py
"show 1 : /sys/id ;" + " " * 236 + "rm victim\n" + "show 2 : /sys/id ; (*" + " " * 600 + "rm victim *)\n" + "show 3 : /sys/id ;" + " " * 236 + "\n" + "show 4 : /sys/id ;\n"
--- stdout
kel> 1
kel> 2
kel> 3
kel> 4
kel> 
--- after victim
keep me

=== a command may still run over pieces and lines; errors count every piece
--- stdin-py
"show <" + " " * 300 + "1,\n2> : /sys/id ;\n" + "show " + " " * 260 + "<1 : /sys/id ;\n"
--- stdout-py
"kel> <1,2>\nkel> Input error on line 2:\n" + " " * 11 + "<1 : /sys/id ;\n\n\t      ^\nobject expected\nEXIT>  ? : /sys/id\n?\nkel> "
