# The compiled engine's near misses: read-only tests and binary nodes on
# values where the primitive must report, folds past any fixed buffer, and
# names printed unbound until first applied. Every definition is applied
# more than once, since later applications run with names bound.

=== read-only tests, binary nodes that must report, folds of many steps
--- file u/%IMPORT
FROM /sys IMPORT id, tl, length, iota, trans;
FROM /math/arith IMPORT +, *;
FROM /math/logic IMPORT <, pair, null;
--- file u/ispair
DEF ispair AS IF pair THEN #yes ELSE #no END;
--- file u/two
DEF two AS IF tl | tl | null THEN #two ELSE #other END;
--- file u/ltb
DEF ltb AS [id, #t] | <;
--- file u/lts
DEF lts AS [id, #<2>] | <;
--- file u/lenp
DEF lenp AS [length, #1] | +;
--- file u/sum3
DEF sum3 AS [#1, #2, #3] | +;
--- file u/sums
DEF sums AS EACH * END | EACH + END;
--- file u/ordered
DEF ordered AS EACH * END | INSERT < END;
--- file u/squares
DEF squares AS iota | [id, id] | trans | EACH * END | INSERT + END;
--- cwd u
--- stdin
show <1,2> : ispair ;
show <1,2> : ispair ;
show <1,2,3> : ispair ;
show <1> : ispair ;
show <1,2> : two ;
show <1,2,3> : two ;
show <1,2> : two ;
show <1> : lenp ;
show <1,2> : lenp ;
show 0 : ltb ;
show 0 : ltb ;
show 1 : lts ;
show x : sum3 ;
show <<1,2>,<3,4>> : ordered ;
show <<1,2>,<3,4>> : ordered ;
show <<4,1>,<1,2>> : ordered ;
show <<1,2>,<3,4>> : sums ;
show 64 : squares ;
show 65 : squares ;
show 65 : squares ;
show 66 : squares ;
--- stdout
kel> yes
kel> yes
kel> no
kel> no
kel> two
kel> other
kel> two
kel> 2
kel> 3
kel> 
/math/logic/<: booleans not comparable
<0,t>
 | |EXIT>  ? : /math/logic/<
 |EXIT>  ? : [..,..]|/math/logic/<
EXIT>  ? : $T/u/ltb
?
kel> 
/math/logic/<: booleans not comparable
<0,t>
 | |EXIT>  ? : /math/logic/<
 |EXIT>  ? : [..,..]|/math/logic/<
EXIT>  ? : $T/u/ltb
?
kel> 
/math/logic/<: not an atomic pair
<1,<2>>
 | |EXIT>  ? : /math/logic/<
 |EXIT>  ? : [..,..]|/math/logic/<
EXIT>  ? : $T/u/lts
?
kel> 
/math/arith/+: not a numeric pair
<1,2,3>
 | |EXIT>  ? : /math/arith/+
 |EXIT>  ? : [..,..,..]|/math/arith/+
EXIT>  ? : $T/u/sum3
?
kel> t
kel> t
kel> f
kel> 
/math/arith/+: not a numeric pair
2
 | | |EXIT>  ? : /math/arith/+
 | |EXIT>  ? : EACH /math/arith/+ END
 |EXIT>  ? : EACH .. END|EACH .. END
EXIT>  ? : $T/u/sums
?
kel> 89440
kel> 93665
kel> 93665
kel> 98021
kel> 

=== a name is printed as written until it is first applied
--- file u/%IMPORT
FROM /sys IMPORT id, tl;
FROM /math/arith IMPORT +;
--- file u/early
DEF early AS tl | [id, #1] | +;
--- cwd u
--- stdin
show <> : early ;
show <> : early ;
show <1,2> : early ;
show <> : early ;
--- stdout
kel> 
/sys/tl: empty sequence
<>
 | |EXIT>  ? : /sys/tl
 |EXIT>  ? : /sys/tl|[..,..]|/math/arith/"+"
EXIT>  ? : $T/u/early
?
kel> 
/sys/tl: empty sequence
<>
 | |EXIT>  ? : /sys/tl
 |EXIT>  ? : /sys/tl|[..,..]|/math/arith/"+"
EXIT>  ? : $T/u/early
?
kel> 
/math/arith/+: not a numeric pair
<<2>,1>
 | |EXIT>  ? : /math/arith/+
 |EXIT>  ? : /sys/tl|[..,..]|/math/arith/+
EXIT>  ? : $T/u/early
?
kel> 
/sys/tl: empty sequence
<>
 | |EXIT>  ? : /sys/tl
 |EXIT>  ? : /sys/tl|[..,..]|/math/arith/+
EXIT>  ? : $T/u/early
?
kel> 
=== a construction on a list held once, whose elements keep parts of it
--- stdin
show <1,2> : [[/sys/id, #1] | /sys/dropl, /sys/id] ;
show <1,2> : [/sys/tl, /sys/id] ;
show <1,2> : [2, 1] ;
show <1,2> : [/sys/id, /sys/id] ;
show <<1,2>,3> : [1 | /sys/tl, 1] ;
show <1,2,3> : [1, 3 | /sys/iota, 2] | [1, 2 | /sys/tl, 3] ;
show <5,<>,<1,2,3>> : WHILE 3 | /math/logic/null | /math/logic/~ DO [1, [3 | 1, 2] | /sys/apndl, 3 | /sys/tl] END ;
show <<>,<1,2,3>> : WHILE 2 | /math/logic/null | /math/logic/~ DO [[2 | 1, 1] | /sys/apndl, 2 | /sys/tl] END | [1, 1 | 1] ;
--- stdout
kel> <<2>,<1,2>>
kel> <<2>,<1,2>>
kel> <2,1>
kel> <<1,2>,<1,2>>
kel> <<2>,<1,2>>
kel> <1,<2,3>,2>
kel> <5,<3,2,1>,<>>
kel> <<3,2,1>,3>
kel> 
=== steps that pass a sequence along: trans rows, EACH steps, an INSERT end, and where they must report
--- stdin
show <<1,2,3>,<4,5,6>> : /sys/trans | EACH /math/arith/* END | INSERT /math/arith/+ END ;
show <<1,2,3>,<4,5>> : /sys/trans | EACH /math/arith/* END | INSERT /math/arith/+ END ;
show <<1,a,3>,<4,5,6>> : /sys/trans | EACH /math/arith/* END | INSERT /math/arith/+ END ;
show <<1,2>,<1,2>> : /sys/trans | EACH /sys/id END | INSERT /math/logic/= END ;
show <<1,2>,<3,4>> : /sys/trans | EACH /sys/tl END | INSERT /math/logic/= END ;
show <<1,2>,<3,4>> : /sys/trans | EACH /sys/id END | INSERT /sys/apndl END ;
show <<1,2>> : /sys/trans | EACH /sys/id END | INSERT /math/arith/+ END ;
show <<1,2>,<3,4>,<5,6>> : EACH /math/arith/+ END | EACH [/sys/id, #2] | /math/arith/* END | INSERT /math/arith/max END ;
show <<1,2>,<3>,<5,6>> : EACH /math/arith/+ END | EACH [/sys/id, #2] | /math/arith/* END | INSERT /math/arith/max END ;
show <> : EACH /math/arith/+ END | INSERT /math/arith/max END ;
show <<1,2>,<t,f>> : EACH /math/arith/+ END | INSERT /math/arith/max END ;
--- stdout
kel> 32
kel> 
/sys/trans: argument not rectangular.
<<1,2,3>,<4,5>>
 |EXIT>  ? : /sys/trans
EXIT>  ? : /sys/trans|EACH .. END|INSERT .. END
?
kel> 
/math/arith/*: not a numeric pair
<a,5>
 | |EXIT>  ? : /math/arith/*
 |EXIT>  ? : EACH /math/arith/* END
EXIT>  ? : /sys/trans|EACH .. END|INSERT .. END
?
kel> f
kel> f
kel> <<1,3>,2,4>
kel> 
/math/arith/+: not a numeric pair
<<1>,<2>>
 | |EXIT>  ? : /math/arith/+
 |EXIT>  ? : INSERT /math/arith/+ END
EXIT>  ? : /sys/trans|EACH .. END|INSERT .. END
?
kel> 22
kel> 
/math/arith/+: not a numeric pair
<3>
 | |EXIT>  ? : /math/arith/+
 |EXIT>  ? : EACH /math/arith/+ END
EXIT>  ? : EACH .. END|EACH .. END|INSERT .. END
?
kel> INSERT /math/arith/max END: empty sequence
<>
 |EXIT>  ? : INSERT /math/arith/max END
EXIT>  ? : EACH .. END|INSERT .. END
?
kel> 
/math/arith/+: not a numeric pair
<t,f>
 | |EXIT>  ? : /math/arith/+
 |EXIT>  ? : EACH /math/arith/+ END
EXIT>  ? : EACH .. END|INSERT .. END
?
kel> 
=== elements that are bottom: a composition on bottom applies nothing, a constant still answers
--- stdin
show <?> : EACH [#t, #Zed] | /math/logic/~= END ;
show <1,?> : FILTER #t END ;
show <<1,2>,?> : EACH 1 END ;
--- stdout
kel>  |EXIT>  ? : [..,..]|/math/logic/"~="
EXIT>  ? : EACH ..|.. END
?
kel> <1,?>
kel>  |EXIT>  ? : 1
EXIT>  ? : EACH 1 END
?
kel> 
=== a length compared with an integer, either way round, at and around the bound
--- stdin
show <1,2,3> : [/sys/length, #2] | /math/logic/< ;
show <1> : [/sys/length, #2] | /math/logic/< ;
show <1,2> : [#2, /sys/length] | /math/logic/>= ;
show <1,2> : [/sys/length, #-1] | /math/logic/> ;
show <> : [/sys/length, #0] | /math/logic/<= ;
show <1,2,3> : [/sys/length, #3] | /math/logic/= ;
show 5 : [/sys/length, #3] | /math/logic/< ;
--- stdout
kel> f
kel> t
kel> t
kel> t
kel> t
kel> t
kel> 
/sys/length: not a sequence
5
 | |EXIT>  ? : /sys/length
 |EXIT>  ? : [/sys/length,#3]
EXIT>  ? : [..,..]|/math/logic/"<"
?
kel> 
=== pipes from distl and distr: pairs kept whole or in part, folds, tests that report or answer no boolean
--- stdin
show <5,<1,7,3,9>> : /sys/distl | FILTER [2, 1] | /math/logic/< END | EACH 2 END ;
show <5,<1,7,3,9>> : /sys/distl | FILTER [2, 1] | /math/logic/< END ;
show <5,<1,7,3,9>> : /sys/distl | EACH /sys/tl END ;
show <<1,7,3,9>,5> : /sys/distr | FILTER /math/logic/< END | EACH 1 END ;
show <<1,7,3,9>,5> : /sys/distr | EACH /math/arith/+ END | INSERT /math/arith/max END ;
show <5,<>> : /sys/distl | FILTER [2, 1] | /math/logic/< END ;
show <5,<1,a,3>> : /sys/distl | FILTER [2, 1] | /math/logic/< END ;
show <5,<1,7>> : /sys/distl | FILTER 2 END ;
show <5,7> : /sys/distl | FILTER [2, 1] | /math/logic/< END ;
show <<1,2>,<3,4>> : [1, /sys/id] | /sys/distl | FILTER 1 | /math/logic/null | /math/logic/~ END | EACH 2 END ;
show <3,1,4,1,5> : [1, /sys/tl] | /sys/distl | FILTER [2, 1] | /math/logic/>= END | EACH 2 END ;
--- stdout
kel> <1,3>
kel> <<5,1>,<5,3>>
kel> <<1>,<7>,<3>,<9>>
kel> <1,3>
kel> 14
kel> <>
kel> 
/math/logic/<: strings and numbers not comparable
<a,5>
 | | |EXIT>  ? : /math/logic/<
 | |EXIT>  ? : [..,..]|/math/logic/<
 |EXIT>  ? : FILTER ..|.. END
EXIT>  ? : /sys/distl|FILTER .. END
?
kel> FILTER 2 END: non-boolean predicate
1
 |EXIT>  ? : FILTER 2 END
EXIT>  ? : /sys/distl|FILTER .. END
?
kel> 
/sys/distl: must be <object sequence>
<5,7>
 |EXIT>  ? : /sys/distl
EXIT>  ? : /sys/distl|FILTER .. END
?
kel> <<1,2>,<3,4>>
kel> <4,5>
kel> 