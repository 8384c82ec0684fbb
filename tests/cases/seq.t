# The sequence primitives of /sys, through show.

=== apndl, apndr, cat, distl and distr build sequences
--- stdin
show <1 <2 3>> : /sys/apndl ;
show <<1> <>> : /sys/apndl ;
show <<1 2> 3> : /sys/apndr ;
show <<> <>> : /sys/apndr ;
show <<> <1> <> <2 3>> : /sys/cat ;
show <> : /sys/cat ;
show <0 <1 2>> : /sys/distl ;
show <<1 2> 0> : /sys/distr ;
show <<> 0> : /sys/distr ;
--- stdout
kel> <1,2,3>
kel> <<1>>
kel> <1,2,3>
kel> <<>>
kel> <1,2,3>
kel> <>
kel> <<0,1>,<0,2>>
kel> <<1,0>,<2,0>>
kel> <>
kel> 

=== length, iota, reverse, tl, tlr and id
--- stdin
show <<1 2> 3> : /sys/length ;
show <> : /sys/length ;
show 3 : /sys/iota ;
show 0 : /sys/iota ;
show <4 2> : /math/arith/% | /sys/iota ;
show <1 <2 3>> : /sys/reverse ;
show <1> : /sys/tl ;
show <1 2 3> : /sys/tlr ;
show ? : /sys/id ;
--- stdout
kel> 2
kel> 0
kel> <1,2,3>
kel> <>
kel> <1,2>
kel> <<2,3>,1>
kel> <>
kel> <1,2>
kel> EXIT>  ? : /sys/id
?
kel> 

=== trans turns rows into columns
--- stdin
show <<1 2> <3 4> <5 6>> : /sys/trans ;
show <<1>> : /sys/trans ;
show <<> <>> : /sys/trans ;
--- stdout
kel> <<1,3,5>,<2,4,6>>
kel> <<1>>
kel> <>
kel> 

=== bad arguments are reported with the argument as given
--- stdin
show <1 2> : /sys/apndl ;
show <1 2> : /sys/distr ;
show <<1> 2> : /sys/cat ;
show 5 : /sys/reverse ;
show <> : /sys/tlr ;
show -1 : /sys/iota ;
show 2.5 : /sys/iota ;
show 1e10 : /sys/iota ;
--- stdout
kel> 
/sys/apndl: must be <object sequence>
<1,2>
EXIT>  ? : /sys/apndl
?
kel> 
/sys/distr: must be <sequence object>
<1,2>
EXIT>  ? : /sys/distr
?
kel> 
/sys/cat: elements not sequences
<<1>,2>
EXIT>  ? : /sys/cat
?
kel> 
/sys/reverse: not a sequence
5
EXIT>  ? : /sys/reverse
?
kel> 
/sys/tlr: empty sequence
<>
EXIT>  ? : /sys/tlr
?
kel> 
/sys/iota: negative
-1
EXIT>  ? : /sys/iota
?
kel> 
/sys/iota: not an integer
2.5
EXIT>  ? : /sys/iota
?
kel> 
/sys/iota: too big
1e+10
EXIT>  ? : /sys/iota
?
kel> 

=== trans names the first fault of its argument
--- stdin
show <<1 2> <3>> : /sys/trans ;
show <> : /sys/trans ;
show <<1> 2> : /sys/trans ;
show 5 : /sys/trans ;
--- stdout
kel> 
/sys/trans: argument not rectangular.
<<1,2>,<3>>
EXIT>  ? : /sys/trans
?
kel> 
/sys/trans: argument is empty sequence.
<>
EXIT>  ? : /sys/trans
?
kel> 
/sys/trans: argument subelements must be sequences.
<<1>,2>
EXIT>  ? : /sys/trans
?
kel> 
/sys/trans: argument not a sequence.
5
EXIT>  ? : /sys/trans
?
kel> 

=== a primitive given bottom reports nothing
--- stdin
show <> : /sys/tl | /sys/length ;
--- stdout
kel> 
/sys/tl: empty sequence
<>
 |EXIT>  ? : /sys/tl
EXIT>  ? : /sys/tl|/sys/length
?
kel> 

=== a sequence shared by a construction is never changed for its other holders
--- stdin
show <1 2 3> : [/sys/id, /sys/reverse] ;
show <1 2 3> : [/sys/id, /sys/tlr] ;
show <1 2 3> : [/sys/reverse, /sys/id, /sys/reverse] ;
show <1 2> : [/sys/id, /sys/id] | [/sys/trans, /sys/id] ;
show <1 2> : [/sys/id, /sys/id] | [/sys/cat, /sys/id] ;
show <<1 2> 3> : [/sys/apndr, /sys/id] ;
show <<1 2> 0> : [/sys/distr, /sys/id] ;
--- stdout
kel> <<1,2,3>,<3,2,1>>
kel> <<1,2,3>,<1,2>>
kel> <
   <3,2,1>
   <1,2,3>
   <3,2,1>
>
kel> <
   <<1,1>,<2,2>>
   <<1,2>,<1,2>>
>
kel> <
   <1,2,1,2>
   <<1,2>,<1,2>>
>
kel> <<1,2,3>,<<1,2>,3>>
kel> <<<1,0>,<2,0>>,<<1,2>,0>>
kel> 
