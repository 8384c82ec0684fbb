# The index, selection and association primitives of /sys, through show.

=== pick, dropl, dropr, takel, taker and repeat
--- stdin
show <<a b c> 2> : /sys/pick ;
show <<a b c> <4 2>> : [1, 2 | /math/arith/%] | /sys/pick ;
show <<a b c> 0> : /sys/dropl ;
show <<a b c> 3> : /sys/dropl ;
show <<a b c> 1> : /sys/dropr ;
show <<a b c> 2> : /sys/takel ;
show <<a b c> 0> : /sys/takel ;
show <<a b c> 2> : /sys/taker ;
show <<a b c> 3> : /sys/taker ;
show <x 3> : /sys/repeat ;
show <<1 2> 2> : /sys/repeat ;
show <x 0> : /sys/repeat ;
--- stdout
kel> b
kel> b
kel> <a,b,c>
kel> <>
kel> <a,b>
kel> <a,b>
kel> <>
kel> <b,c>
kel> <a,b,c>
kel> <x,x,x>
kel> <<1,2>,<1,2>>
kel> <>
kel> 

=== pick checks its index
--- stdin
show <<a b c> 0> : /sys/pick ;
show <<a b c> 4> : /sys/pick ;
show <<a b c> -1> : /sys/pick ;
show <<a b c> 1.5> : /sys/pick ;
show <<a b c> 1e10> : /sys/pick ;
show <<> 1> : /sys/pick ;
show <<> 0> : /sys/pick ;
show <1 <a b>> : /sys/pick ;
--- stdout
kel> 
/sys/pick: non-positive index
<<a,b,c>,0>
EXIT>  ? : /sys/pick
?
kel> 
/sys/pick: index out of bounds
<<a,b,c>,4>
EXIT>  ? : /sys/pick
?
kel> 
/sys/pick: negative index
<<a,b,c>,-1>
EXIT>  ? : /sys/pick
?
kel> 
/sys/pick: index not integral
<<a,b,c>,1.5>
EXIT>  ? : /sys/pick
?
kel> 
/sys/pick: index too big
<<a,b,c>,1e+10>
EXIT>  ? : /sys/pick
?
kel> 
/sys/pick: empty sequence
<<>,1>
EXIT>  ? : /sys/pick
?
kel> 
/sys/pick: non-positive index
<<>,0>
EXIT>  ? : /sys/pick
?
kel> 
/sys/pick: not <sequence number>
<1,<a,b>>
EXIT>  ? : /sys/pick
?
kel> 

=== a count beyond the length is too short, however large
--- stdin
show <<a b c> 4> : /sys/dropl ;
show <<a b c> 4> : /sys/dropr ;
show <<a b c> 4> : /sys/takel ;
show <<a b c> 4> : /sys/taker ;
show <<a b c> 2000000000> : /sys/takel ;
--- stdout
kel> 
/sys/dropl: sequence too short
<<a,b,c>,4>
EXIT>  ? : /sys/dropl
?
kel> 
/sys/dropr: sequence too short
<<a,b,c>,4>
EXIT>  ? : /sys/dropr
?
kel> 
/sys/takel: sequence too short
<<a,b,c>,4>
EXIT>  ? : /sys/takel
?
kel> 
/sys/taker: sequence too short
<<a,b,c>,4>
EXIT>  ? : /sys/taker
?
kel> 
/sys/takel: sequence too short
<<a,b,c>,2000000000>
EXIT>  ? : /sys/takel
?
kel> 

=== repeat checks its count
--- stdin
show <x -1> : /sys/repeat ;
show <x 2.5> : /sys/repeat ;
show <x 1e10> : /sys/repeat ;
show <x y> : /sys/repeat ;
--- stdout
kel> 
/sys/repeat: negative repetition
<x,-1>
EXIT>  ? : /sys/repeat
?
kel> 
/sys/repeat: repetition value not integer
<x,2.5>
EXIT>  ? : /sys/repeat
?
kel> 
/sys/repeat: repetition value too big
<x,1e+10>
EXIT>  ? : /sys/repeat
?
kel> 
/sys/repeat: not <object number>
<x,y>
EXIT>  ? : /sys/repeat
?
kel> 

=== assoc finds the first entry whose key matches
--- stdin
show <<<a 1> <b 2>> b> : /sys/assoc ;
show <<<a 1>> c> : /sys/assoc ;
show <<<1 x> <1 y>> 1> : /sys/assoc ;
show <<<a 1> b> a> : /sys/assoc ;
show <<<> <a 1>> a> : /sys/assoc ;
show <<<1 x> <2 y>> <4 2>> : [1, 2 | /math/arith/%] | /sys/assoc ;
show <<a> a> : /sys/assoc ;
show <a <b>> : /sys/assoc ;
--- stdout
kel> <b,2>
kel> f
kel> <1,x>
kel> <a,1>
kel> <a,1>
kel> <2,y>
kel> 
/sys/assoc: element not sequence
<<a>,a>
EXIT>  ? : /sys/assoc
?
kel> 
/sys/assoc: must be <sequence object>
<a,<b>>
EXIT>  ? : /sys/assoc
?
kel> 

=== kept heads and tails leave the shared sequence whole
--- stdin
show <<1 2 3> 1> : [/sys/dropl, /sys/takel, 1] ;
show <<1 2 3> 2> : [/sys/taker, /sys/dropr, 1] ;
show <<1 2> 2> : [/sys/repeat | /sys/cat, /sys/id] ;
--- stdout
kel> <<2,3>,<1>,<1,2,3>>
kel> <<2,3>,<1>,<1,2,3>>
kel> <<1,2,1,2>,<<1,2>,2>>
kel> 
