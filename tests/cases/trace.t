# Tracing: ENTER> and EXIT> lines, one named level below a traced function,
# and the EXIT> lines of every application that ends in bottom.

=== a traced function shows its forms and the functions it names, not their insides
--- file u/f
DEF f AS EACH g END;
--- file u/g
DEF g AS /math/arith/add1 | /math/arith/add1;
--- cwd u
--- stdin
trace on f ;
show <1,2> : f ;
trace off f ;
show <1,2> : f ;
--- stdout
kel> kel> ENTER> <1,2> : $T/u/f
 |ENTER> <1,2> : EACH $T/u/g END
 | |ENTER> 1 : $T/u/g
 | |EXIT>  3 : $T/u/g
 | |ENTER> 2 : $T/u/g
 | |EXIT>  4 : $T/u/g
 |EXIT>  <3,4> : EACH $T/u/g END
EXIT>  <3,4> : $T/u/f
<3,4>
kel> kel> <3,4>
kel> 

=== an error deep inside prints one EXIT> line per level on the way out
--- file u/f
DEF f AS EACH g END;
--- file u/g
DEF g AS /math/arith/add1;
--- cwd u
--- stdin
show <1,a,3> : f ;
--- stdout
kel> 
/math/arith/add1: not a number
a
 | | |EXIT>  ? : /math/arith/add1
 | |EXIT>  ? : $T/u/g
 |EXIT>  ? : EACH $T/u/g END
EXIT>  ? : $T/u/f
?
kel> 

=== trace names may be paths, separated by blanks, commas or lines; unknown ones are created
--- file u/h
DEF h AS IF /math/logic/null THEN #0 ELSE /math/arith/add1 END;
--- cwd u
--- stdin
trace on /u/zz, zz
  h ;
show 3 : h ;
trace maybe h ;
trace on ;
trace on h
--- stdout
kel> kel> ENTER> 3 : $T/u/h
 |ENTER> 3 : IF /math/logic/null THEN #0 ELSE /math/arith/"add1" END
 | |ENTER> 3 : /math/logic/null

/math/logic/null: not a sequence
3
 | |EXIT>  ? : /math/logic/null
 |EXIT>  ? : IF /math/logic/null THEN #0 ELSE /math/arith/"add1" END
EXIT>  ? : $T/u/h
?
kel> trace [on|off] f1 f2 f3 ... ;
kel> kel> Input error on line 1:

^
path expected
kel> 

=== depth limits the expression of a trace line
--- file u/k
DEF k AS EACH EACH /math/arith/add1 END END;
--- cwd u
--- stdin
trace on k ;
show <<1>> : k ;
depth 0
show <<1>> : k ;
--- stdout
kel> kel> ENTER> <<1>> : $T/u/k
 |ENTER> <<1>> : EACH EACH .. END END
 | |ENTER> <1> : EACH /math/arith/"add1" END
 | | |ENTER> 1 : /math/arith/add1
 | | |EXIT>  2 : /math/arith/add1
 | |EXIT>  <2> : EACH /math/arith/add1 END
 |EXIT>  <<2>> : EACH EACH .. END END
EXIT>  <<2>> : $T/u/k
<<2>>
kel> kel> ENTER> <<1>> : ..
 |ENTER> <<1>> : ..
 | |ENTER> <1> : ..
 | | |ENTER> 1 : ..
 | | |EXIT>  2 : ..
 | |EXIT>  <2> : ..
 |EXIT>  <<2>> : ..
EXIT>  <<2>> : ..
<<2>>
kel> 

=== a dot stands for every twenty levels of depth
--- stdin-py
"show " + "<"*21 + "x" + ">"*21 + " :\n" + "EACH\n"*21 + "/math/arith/add1\n" + "END\n"*21 + ";\n"
--- stdout-py
"kel> \n/math/arith/add1: not a number\nx\n" + ". |EXIT>  ? : /math/arith/add1\n" + ".EXIT>  ? : EACH /math/arith/add1 END\n" + "".join(" |" * d + "EXIT>  ? : EACH EACH .. END END\n" for d in range(19, -1, -1)) + "?\nkel> "

=== a name that cannot be bound is reported; a directory is left alone
--- stdin
trace on /math/arith/+/x, /math ;
show <1,2> : /math/arith/+ ;
--- stdout
kel> Error: /math/arith/"+"/x not defined
kel> 3
kel> 
