# The functional forms of /sys: results, form errors printed in source
# syntax, and the internal errors of malformed forms given to apply.

=== results of every form
--- copy library lib
--- cwd lib
--- stdin
show <1,2> : [+, -, *, []] ;
show 5 : [] ;
show <1,2,3> : EACH add1 END ;
show <> : EACH add1 END ;
show <1,2,3,4,5,6> : FILTER odd END ;
show <<a,1>,<b,2>> : FILTER 2 | odd END ;
show <1,2,3,4> : INSERT - END ;
show <7> : INSERT - END ;
show 4 : IF odd THEN #odd ELSIF [id, #2] | > THEN #big ELSE #small END ;
show 1 : IF odd THEN #odd ELSIF [id, #2] | > THEN #big ELSE #small END ;
show 1 : WHILE [id, #100] | < DO [id, id] | + END ;
show 200 : WHILE [id, #100] | < DO [id, id] | + END ;
show ? : #7 ;
show <<a,1>,<b,2>> : ^b ;
show <<2.0,two>,<1,one>> : ^2 ;
show <<a,1>,<b,2>,<a,3>> : ^a ;
show <x,y,z> : [1, 1r, 2r, 3] ;
show <1,2> : @here | + | @sum ;
show 1 : add1 | add1 | add1 ;
--- stdout
kel> <3,-1,2,<>>
kel> <>
kel> <2,3,4>
kel> <>
kel> <1,3,5>
kel> <<a,1>>
kel> -2
kel> 7
kel> big
kel> odd
kel> 128
kel> 200
kel> 7
kel> 2
kel> two
kel> 1
kel> <x,z,y,z>
kel> here: <1,2>
sum: 3
3
kel> 4
kel> 

=== a construction with one bottom element is bottom, and applies nothing after it
--- copy library lib
--- cwd lib
--- stdin
show <1,a> : [1, 2 | add1] ;
show <1,a> : [2 | add1, @later] ;
--- stdout
kel> 
/math/arith/add1: not a number
a
 | |EXIT>  ? : /math/arith/add1
 |EXIT>  ? : 2|/math/arith/add1
EXIT>  ? : [1,..|..]
?
kel> 
/math/arith/add1: not a number
a
 | |EXIT>  ? : /math/arith/add1
 |EXIT>  ? : 2|/math/arith/add1
EXIT>  ? : [..|..,@later]
?
kel> 

=== form errors name the form in source syntax and the value found wrong
--- copy library lib
--- cwd lib
--- stdin
show 5 : EACH add1 END ;
show 5 : FILTER odd END ;
show <1,2> : FILTER add1 END ;
show 5 : INSERT + END ;
show <> : INSERT + END ;
show 3 : IF id THEN #1 ELSE #2 END ;
show 3 : WHILE #1 DO id END ;
show 3 : #? ;
show ? : #? ;
show 3 : ^a ;
show <<a,1>,x> : ^a ;
show <<a,1>> : ^b ;
show 3 : 1 ;
show <x,y,z> : 4 ;
show <x,y,z> : 4r ;
show <x,y,z> : 0 ;
show <x,y,z> : 0r ;
--- stdout
kel> EACH /math/arith/"add1" END: not a sequence
5
EXIT>  ? : EACH /math/arith/"add1" END
?
kel> FILTER /math/logic/odd END: not a sequence
5
EXIT>  ? : FILTER /math/logic/odd END
?
kel> FILTER /math/arith/add1 END: non-boolean predicate
2
EXIT>  ? : FILTER /math/arith/add1 END
?
kel> INSERT /math/arith/"+" END: not a sequence
5
EXIT>  ? : INSERT /math/arith/"+" END
?
kel> INSERT /math/arith/"+" END: empty sequence
<>
EXIT>  ? : INSERT /math/arith/"+" END
?
kel> IF /sys/id THEN #1 ELSE #2 END: non-boolean predicate
3
EXIT>  ? : IF /sys/id THEN #1 ELSE #2 END
?
kel> WHILE #1 DO /sys/id END: non-boolean predicate
1
EXIT>  ? : WHILE #1 DO /sys/id END
?
kel> #?: (constant bottom)
3
EXIT>  ? : #?
?
kel> EXIT>  ? : #?
?
kel> ^a: not a sequence
3
EXIT>  ? : ^a
?
kel> ^a: element not a pair
<<a,1>,x>
EXIT>  ? : ^a
?
kel> ^b: key not found
<<a,1>>
EXIT>  ? : ^b
?
kel> 1: not a sequence
3
EXIT>  ? : 1
?
kel> 4: index off right end
<x,y,z>
EXIT>  ? : 4
?
kel> 4r: index off left end
<x,y,z>
EXIT>  ? : 4r
?
kel> 0: index off left end
<x,y,z>
EXIT>  ? : 0
?
kel> 0r: index off right end
<x,y,z>
EXIT>  ? : 0r
?
kel> 

=== a form whose parameters do not fit is an internal error and leaves the value
--- stdin
show <5, <<sys,each>>> : /sys/apply ;
show <5, <<sys,if>, 1>> : /sys/apply ;
show <5, <<sys,while>, 1>> : /sys/apply ;
show <5, <<sys,selectl>, a>> : /sys/apply ;
show <5, <<sys,constant>, 1, 2>> : /sys/apply ;
show <5, <>> : /sys/apply ;
show <5, <7, 1>> : /sys/apply ;
--- stdout
kel> 5
kel> 5
kel> 5
kel> 5
kel> 5
kel> 5
kel> 5
kel> 
--- stderr
{NL}INTERNAL ERROR (FF_Each: Funs not a singleton)
{NL}INTERNAL ERROR (FF_If: Funs not a triple)
{NL}INTERNAL ERROR (FF_While: Funs not a pair.)
{NL}INTERNAL ERROR (FF_Select: parameter not integer)
{NL}INTERNAL ERROR (FF_C: length (Funs) > 1))
{NL}INTERNAL ERROR (Apply: empty list)
{NL}INTERNAL ERROR (Apply: illegal P->Val.Tag value)

=== a form head that names a user function has no compiled code
--- file u/fn
DEF fn AS /math/arith/add1;
--- cwd u
--- stdin
show <5, <<tmp,$N,u,fn>, 1>> : /sys/apply ;
--- stdout
kel> $T/u/fn: No compiled def for form
 |EXIT>  ? : ($T/u/fn 1)
EXIT>  ? : /sys/apply
?
kel> 

=== sharing is never visible through forms
--- copy library lib
--- cwd lib
--- stdin
show <1,2,3> : [id, reverse] ;
show <1,2,3> : [id, tlr] ;
show <1,2,3> : [id, EACH add1 END, id] ;
show <<1,2>,<3,4>> : [id, trans, id] ;
--- stdout
kel> <<1,2,3>,<3,2,1>>
kel> <<1,2,3>,<1,2>>
kel> <
   <1,2,3>
   <2,3,4>
   <1,2,3>
>
kel> <
   <<1,2>,<3,4>>
   <<1,3>,<2,4>>
   <<1,2>,<3,4>>
>
kel> 
