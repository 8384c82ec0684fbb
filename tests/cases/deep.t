# Deep nesting and deep recursion: never a crash; runaway recursion ends
# with "Stack overflow" and status 255.

=== a million unclosed brackets spread over lines are reported, not a crash
--- stdin-py
"show " + ("<" * 100 + "\n") * 10000
--- stdout
kel> Input error on line 10000:

^
unfinished sequence
Input error on line 10000:

^
colon expected
kel> 

=== an object nested a million deep is read, applied to and released
--- stdin-py
"show " + ("<" * 100 + "\n") * 10000 + "1" + (">" * 100 + "\n") * 10000 + " : /math/logic/pair ;\n"
--- stdout
kel> f
kel> 

=== an expression nested sixty thousand deep is parsed and applied
--- stdin-py
"show 0 : " + ("[" * 100 + "\n") * 600 + "#1" + ("]" * 100 + "\n") * 600 + " | /math/logic/pair ;\n"
--- stdout
kel> f
kel> 

=== runaway recursion ends the interpreter with Stack overflow
--- file r/r
DEF r AS /math/arith/add1 | r;
--- cwd r
--- stdin
show 1 : r ;
show 2 : r ;
--- stdout
kel> 
--- stderr
{NL}Stack overflow
--- status 255

=== a simple recursive function runs a million levels deep
--- file r/len
DEF len AS IF /math/logic/null THEN #0 ELSE /sys/tl | len | /math/arith/add1 END;
--- cwd r
--- stdin
show 1000000 : /sys/iota | len ;
--- stdout
kel> 1000000
kel> 

=== an interrupt deep in a recursion writes the first twenty EXIT> lines and the count of the rest
--- file u/deep
DEF deep AS IF [/sys/id, #0] | /math/logic/= THEN WHILE #t DO /sys/id END ELSE /math/arith/sub1 | deep | /math/arith/add1 END;
--- cwd u
--- stdin
show 10000 : deep ;
--- interrupt 1 after kel> 
--- stdin
show 2 : /math/arith/add1 ;
--- stdout-py
"kel> " + "".join("." * (d // 20) + " |" * (d % 20) + "EXIT>  ? : " + ("WHILE #t DO /sys/id END" if d == 30002 else ["IF ..|.. THEN WHILE .. DO .. END ELSE ..|..|.. END", T + "/u/deep", "/math/arith/sub1|" + T + "/u/deep|/math/arith/\"add1\""][(30001 - d) % 3]) + "\n" for d in range(30002, 29982, -1)) + "... 29983 more applications abandoned\n?\nkel> 3\nkel> "
