# Definitions run compiled: the lines and reports of every failure, tracing
# switched on and off for compiled functions, interrupts inside compiled
# loops, and compiled forms dropped when a definition is edited, removed or
# its imports are read again. Most cases apply a function twice or more,
# since a name is bound in place on its first application and later ones
# run with every name bound.

=== a bottom from a binary node inside a construction inside INSERT
--- file u/g
DEF g AS INSERT [[1,#1] | +, 2] | * END;
--- file u/%IMPORT
FROM /math/arith IMPORT +, *;
--- cwd u
--- stdin
show <<1,2>,<3,4>> : EACH g END ;
show <<1,2>,<3,4>,<a,1,2>> : EACH g END ;
--- stdout
kel> <4,16>
kel> 
/math/arith/+: not a numeric pair
<a,1>
 | | | | | |EXIT>  ? : /math/arith/+
 | | | | |EXIT>  ? : [..,..]|/math/arith/+
 | | | |EXIT>  ? : [..|..,2]
 | | |EXIT>  ? : [..,..]|/math/arith/*
 | |EXIT>  ? : INSERT ..|.. END
 |EXIT>  ? : $T/u/g
EXIT>  ? : EACH $T/u/g END
?
kel> 

=== a failure at the bottom of a recursion writes one line per level
--- file u/cnt
DEF cnt AS IF [id,#0] | = THEN #x ELSE [id,#1] | - | cnt | [id,#1] | + END;
--- file u/%IMPORT
FROM /sys IMPORT id;
FROM /math/arith IMPORT +, -;
FROM /math/logic IMPORT =;
--- cwd u
--- stdin
show 1 : cnt ;
show 2 : cnt ;
--- stdout
kel> 
/math/arith/+: not a numeric pair
<x,1>
 | | |EXIT>  ? : /math/arith/+
 | |EXIT>  ? : [..,..]|/math/arith/-|$T/u/cnt|[..,..]|/math/arith/+
 |EXIT>  ? : IF ..|.. THEN #x ELSE ..|..|..|..|.. END
EXIT>  ? : $T/u/cnt
?
kel> 
/math/arith/+: not a numeric pair
<x,1>
 | | | | | |EXIT>  ? : /math/arith/+
 | | | | |EXIT>  ? : [..,..]|/math/arith/-|$T/u/cnt|[..,..]|/math/arith/+
 | | | |EXIT>  ? : IF ..|.. THEN #x ELSE ..|..|..|..|.. END
 | | |EXIT>  ? : $T/u/cnt
 | |EXIT>  ? : [..,..]|/math/arith/-|$T/u/cnt|[..,..]|/math/arith/+
 |EXIT>  ? : IF ..|.. THEN #x ELSE ..|..|..|..|.. END
EXIT>  ? : $T/u/cnt
?
kel> 

=== binary comparisons as predicates: their errors, and results that are no boolean
--- file u/p
DEF p AS IF [id,#3] | < THEN #small ELSE #big END;
--- file u/q
DEF q AS IF [id,#3] | + THEN #yes ELSE #no END;
--- file u/fl
DEF fl AS FILTER [id,#2] | > END;
--- file u/wh
DEF wh AS WHILE [id,#10] | < DO [id,#4] | + END;
--- file u/%IMPORT
FROM /sys IMPORT id;
FROM /math/arith IMPORT +;
FROM /math/logic IMPORT <, >;
--- cwd u
--- stdin
show <1,5,abc> : EACH p END ;
show 1 : q ;
show 2 : q ;
show <1,2,3,4.5> : fl ;
show <3,4,t,1> : fl ;
show <1,2,3> : EACH wh END ;
show <1,2,x> : EACH wh END ;
--- stdout
kel> 
/math/logic/<: strings and numbers not comparable
<abc,3>
 | | | |EXIT>  ? : /math/logic/<
 | | |EXIT>  ? : [..,..]|/math/logic/<
 | |EXIT>  ? : IF ..|.. THEN #small ELSE #big END
 |EXIT>  ? : $T/u/p
EXIT>  ? : EACH $T/u/p END
?
kel> IF [..,..]|/math/arith/+ THEN #yes ELSE #no END: non-boolean predicate
4
 |EXIT>  ? : IF ..|.. THEN #yes ELSE #no END
EXIT>  ? : $T/u/q
?
kel> IF [..,..]|/math/arith/+ THEN #yes ELSE #no END: non-boolean predicate
5
 |EXIT>  ? : IF ..|.. THEN #yes ELSE #no END
EXIT>  ? : $T/u/q
?
kel> <3,4.5>
kel> 
/math/logic/>: booleans not comparable
<t,2>
 | | |EXIT>  ? : /math/logic/>
 | |EXIT>  ? : [..,..]|/math/logic/>
 |EXIT>  ? : FILTER ..|.. END
EXIT>  ? : $T/u/fl
?
kel> <13,10,11>
kel> 
/math/logic/<: strings and numbers not comparable
<x,10>
 | | | |EXIT>  ? : /math/logic/<
 | | |EXIT>  ? : [..,..]|/math/logic/<
 | |EXIT>  ? : WHILE ..|.. DO ..|.. END
 |EXIT>  ? : $T/u/wh
EXIT>  ? : EACH $T/u/wh END
?
kel> 

=== binary primitives over pairs in EACH and INSERT, folded or not
--- file u/ip
DEF ip AS trans | EACH * END | INSERT + END;
--- file u/tot
DEF tot AS INSERT - END;
--- file u/cmp
DEF cmp AS EACH < END | INSERT = END;
--- file u/%IMPORT
FROM /sys IMPORT trans;
FROM /math/arith IMPORT +, *, -;
FROM /math/logic IMPORT <, =;
--- cwd u
--- stdin
show <<1,2,3>,<4,5,6>> : ip ;
show <<1,2.5,3>,<4,5,6>> : ip ;
show <<2147483647,2>,<2,2>> : ip ;
show <<1,2,3>,<4,b,6>> : ip ;
show <<1,2>,<3,4>,<5>> : EACH /math/arith/* END ;
show <10,3,2> : tot ;
show <10,x,2> : tot ;
show <7> : tot ;
show <> : tot ;
show <<1,2>,<3,1>> : cmp ;
show <<1,2>,<3,1>,<2,2>,<1,2>> : cmp ;
--- stdout
kel> 32
kel> 34.5
kel> 4.29497e+09
kel> 
/math/arith/*: not a numeric pair
<2,b>
 | | |EXIT>  ? : /math/arith/*
 | |EXIT>  ? : EACH /math/arith/* END
 |EXIT>  ? : /sys/trans|EACH .. END|INSERT .. END
EXIT>  ? : $T/u/ip
?
kel> 
/math/arith/*: not a numeric pair
<5>
 |EXIT>  ? : /math/arith/*
EXIT>  ? : EACH /math/arith/* END
?
kel> 9
kel> 
/math/arith/-: not a numeric pair
<x,2>
 | |EXIT>  ? : /math/arith/-
 |EXIT>  ? : INSERT /math/arith/- END
EXIT>  ? : $T/u/tot
?
kel> 7
kel> INSERT /math/arith/- END: empty sequence
<>
 |EXIT>  ? : INSERT /math/arith/- END
EXIT>  ? : $T/u/tot
?
kel> f
kel> t
kel> 

=== constructions fill selectors, constants and id directly, and report as the forms do
--- file u/sel
DEF sel AS [1, 3r, #k, id, 2 | [id,#1] | +];
--- file u/tl2
DEF tl2 AS [length, tl | tl];
--- file u/%IMPORT
FROM /sys IMPORT id, tl, length;
FROM /math/arith IMPORT +;
--- cwd u
--- stdin
show <1,2,3> : sel ;
show <1,2,3> : sel ;
show <1,a,3> : sel ;
show <1,2> : sel ;
show 7 : sel ;
show <1,2,3> : tl2 ;
show <1> : tl2 ;
show <1,2> : [#?, 1] ;
show <1,2> : [] ;
--- stdout
kel> <1,1,k,<1,2,3>,3>
kel> <1,1,k,<1,2,3>,3>
kel> 
/math/arith/+: not a numeric pair
<a,1>
 | | |EXIT>  ? : /math/arith/+
 | |EXIT>  ? : 2|[..,..]|/math/arith/+
 |EXIT>  ? : [1,3r,#k,/sys/id,..|..|..]
EXIT>  ? : $T/u/sel
?
kel> 3r: index off left end
<1,2>
 | |EXIT>  ? : 3r
 |EXIT>  ? : [1,3r,#k,/sys/id,..|..|..]
EXIT>  ? : $T/u/sel
?
kel> 1: not a sequence
7
 | |EXIT>  ? : 1
 |EXIT>  ? : [1,3r,#k,/sys/id,..|..|..]
EXIT>  ? : $T/u/sel
?
kel> <3,<3>>
kel> 
/sys/tl: empty sequence
<>
 | | |EXIT>  ? : /sys/tl
 | |EXIT>  ? : /sys/tl|/sys/tl
 |EXIT>  ? : [/sys/length,..|..]
EXIT>  ? : $T/u/tl2
?
kel> #?: (constant bottom)
<1,2>
 |EXIT>  ? : #?
EXIT>  ? : [#?,1]
?
kel> <>
kel> 

=== trace switched on and off for functions already compiled
--- file u/f
DEF f AS [id,#1] | + | g;
--- file u/g
DEF g AS [id,#2] | *;
--- file u/%IMPORT
FROM /sys IMPORT id;
FROM /math/arith IMPORT +, *;
--- cwd u
--- stdin
show 1 : f ;
show 2 : f ;
trace on g ;
show 3 : f ;
trace off g ;
trace on f ;
show <4,a> : EACH f END ;
trace off f ;
show <5,6> : EACH f END ;
--- stdout
kel> 4
kel> 6
kel> kel>  | |ENTER> 4 : $T/u/g
 | | |ENTER> 4 : [..,..]|/math/arith/*
 | | | |ENTER> 4 : [/sys/id,#2]
 | | | | |ENTER> 4 : /sys/id
 | | | | |EXIT>  4 : /sys/id
 | | | | |ENTER> 4 : #2
 | | | | |EXIT>  2 : #2
 | | | |EXIT>  <4,2> : [/sys/id,#2]
 | | | |ENTER> <4,2> : /math/arith/*
 | | | |EXIT>  8 : /math/arith/*
 | | |EXIT>  8 : [..,..]|/math/arith/*
 | |EXIT>  8 : $T/u/g
8
kel> kel> kel>  |ENTER> 4 : $T/u/f
 | |ENTER> 4 : [..,..]|/math/arith/+|$T/u/g
 | | |ENTER> 4 : [/sys/id,#1]
 | | | |ENTER> 4 : /sys/id
 | | | |EXIT>  4 : /sys/id
 | | | |ENTER> 4 : #1
 | | | |EXIT>  1 : #1
 | | |EXIT>  <4,1> : [/sys/id,#1]
 | | |ENTER> <4,1> : /math/arith/+
 | | |EXIT>  5 : /math/arith/+
 | | |ENTER> 5 : $T/u/g
 | | |EXIT>  10 : $T/u/g
 | |EXIT>  10 : [..,..]|/math/arith/+|$T/u/g
 |EXIT>  10 : $T/u/f
 |ENTER> a : $T/u/f
 | |ENTER> a : [..,..]|/math/arith/+|$T/u/g
 | | |ENTER> a : [/sys/id,#1]
 | | | |ENTER> a : /sys/id
 | | | |EXIT>  a : /sys/id
 | | | |ENTER> a : #1
 | | | |EXIT>  1 : #1
 | | |EXIT>  <a,1> : [/sys/id,#1]
 | | |ENTER> <a,1> : /math/arith/+

/math/arith/+: not a numeric pair
<a,1>
 | | |EXIT>  ? : /math/arith/+
 | |EXIT>  ? : [..,..]|/math/arith/+|$T/u/g
 |EXIT>  ? : $T/u/f
EXIT>  ? : EACH $T/u/f END
?
kel> kel> <12,14>
kel> 

=== ed, rm and the re-reading of imports drop compiled definitions
--- file u/g
DEF g AS [id,#1] | +;
--- file u/%IMPORT
FROM /sys IMPORT id;
FROM /math/arith IMPORT +;
--- file w/+
DEF + AS /math/arith/*;
--- exec ed.sh
#!/bin/sh
case "$1" in
  %IMPORT) printf 'FROM /sys IMPORT id;\nFROM $T/w IMPORT +;\n' > "$1" ;;
  *) printf 'DEF g AS [id,#10] | +;\n' > "$1" ;;
esac
--- env EDITOR=$T/ed.sh
--- cwd u
--- stdin
show 1 : g ;
show 1 : g ;
ed g
show 1 : g ;
show 2 : g ;
ed %IMPORT
show 1 : g ;
show 2 : g ;
rm g
show 1 : g ;
--- stdout
kel> 2
kel> 2
kel> kel> 11
kel> 12
kel> kel> 10
kel> 20
kel> kel> $T/u/g: no source definition
EXIT>  ? : $T/u/g
?
kel> 

=== an interrupt inside a compiled loop ends it with bottom and no report
--- file u/spin
DEF spin AS WHILE #t DO add1 END;
--- file u/outer
DEF outer AS [spin, #x] | +;
--- file u/%IMPORT
FROM /math/arith IMPORT add1, +;
--- cwd u
--- stdin
show 1 : outer ;
--- interrupt 0.3 after kel> 
--- stdin
show <1,2> : + ;
--- stdout
kel>  | | | |EXIT>  ? : WHILE #t DO /math/arith/add1 END
 | | |EXIT>  ? : $T/u/spin
 | |EXIT>  ? : [$T/u/spin,#x]
 |EXIT>  ? : [..,..]|/math/arith/"+"
EXIT>  ? : $T/u/outer
?
kel> 3
kel> 
=== apply and def with compiled definitions: expressions given as objects run as their definitions do
--- file u/g
DEF g AS [id,#1] | + | [id,#2] | *;
--- file u/h
DEF h AS [id, #<tmp,$N,u,g>] | [1, 2 | def] | apply;
--- file u/k
DEF k AS EACH [id, #<<sys,each>,<math,arith,add1>>] | apply END;
--- file u/%IMPORT
FROM /sys IMPORT id, def, apply;
FROM /math/arith IMPORT +, *;
--- cwd u
--- stdin
show 3 : g ;
show <tmp,$N,u,g> : def ;
show 3 : h ;
show 4 : h ;
show a : h ;
show <<1,2>,<3>> : k ;
show <<1,2>,<3,x>> : k ;
show <1,2> : [id, #7] | apply ;
--- stdout
kel> 8
kel> <
   <sys,compose>
   <<sys,construct>,<sys,id>,<<sys,constant>,1>>
   <math,arith,"+">
   <<sys,construct>,<sys,id>,<<sys,constant>,2>>
   <math,arith,"*">
>
kel> 8
kel> 10
kel> 
/math/arith/+: not a numeric pair
<a,1>
 | | | |EXIT>  ? : /math/arith/+
 | | |EXIT>  ? : [..,..]|/math/arith/+|[..,..]|/math/arith/"*"
 | |EXIT>  ? : /sys/apply
 |EXIT>  ? : [..,..]|[..,..]|/sys/apply
EXIT>  ? : $T/u/h
?
kel> <<2,3>,<4>>
kel> 
/math/arith/add1: not a number
x
 | | | | |EXIT>  ? : /math/arith/add1
 | | | |EXIT>  ? : EACH /math/arith/add1 END
 | | |EXIT>  ? : /sys/apply
 | |EXIT>  ? : [..,..]|/sys/apply
 |EXIT>  ? : EACH ..|.. END
EXIT>  ? : $T/u/k
?
kel> 7: Invalid function/form definition
 |EXIT>  ? : /sys/apply
EXIT>  ? : [..,..]|/sys/apply
?
kel> 

=== distl followed by a filter: pairs built only for the elements kept, and what the steps report when the test cannot be made first
--- file u/lt
DEF lt AS distl | FILTER [2,1] | < END | EACH 2 END;
--- file u/sh
DEF sh AS [2, [1, 2] | distl | FILTER [2,1] | >= END];
--- file u/sum
DEF sum AS distl | FILTER [2,1] | + END;
--- file u/odd
DEF odd AS distl | FILTER 2 | isodd END;
--- file u/isodd
DEF isodd AS [id,#2] | mod | [id,#1] | =;
--- file u/%IMPORT
FROM /sys IMPORT id, distl, tl;
FROM /math/arith IMPORT +, mod;
FROM /math/logic IMPORT <, >=, =;
--- cwd u
--- stdin
show <3,<5,1,4,2,3>> : lt ;
show <3,<5,1,4,2,3>> : lt ;
show <3,<>> : lt ;
show <3,<5,a,1>> : lt ;
show <3,5> : lt ;
show <7,<5,6,8,7>> : sh ;
show <7,<5,6,8,7>> : sh ;
show <1,<5,6>> : sum ;
show <1,<5,6>> : sum ;
show <0,<5,6,7>> : odd ;
show <0,<5,6,7>> : odd ;
--- stdout
kel> <1,2>
kel> <1,2>
kel> <>
kel> 
/math/logic/<: strings and numbers not comparable
<a,3>
 | | | |EXIT>  ? : /math/logic/<
 | | |EXIT>  ? : [..,..]|/math/logic/<
 | |EXIT>  ? : FILTER ..|.. END
 |EXIT>  ? : /sys/distl|FILTER .. END|EACH .. END
EXIT>  ? : $T/u/lt
?
kel> 
/sys/distl: must be <object sequence>
<3,5>
 | |EXIT>  ? : /sys/distl
 |EXIT>  ? : /sys/distl|FILTER .. END|EACH .. END
EXIT>  ? : $T/u/lt
?
kel> <
   <5,6,8,7>
   <<7,8>,<7,7>>
>
kel> <
   <5,6,8,7>
   <<7,8>,<7,7>>
>
kel> FILTER [..,..]|/math/arith/+ END: non-boolean predicate
6
 | |EXIT>  ? : FILTER ..|.. END
 |EXIT>  ? : /sys/distl|FILTER .. END
EXIT>  ? : $T/u/sum
?
kel> FILTER [..,..]|/math/arith/+ END: non-boolean predicate
6
 | |EXIT>  ? : FILTER ..|.. END
 |EXIT>  ? : /sys/distl|FILTER .. END
EXIT>  ? : $T/u/sum
?
kel> <<0,5>,<0,7>>
kel> <<0,5>,<0,7>>
kel> 

=== trans folded with EACH and INSERT on two rows, and binary primitives named alone: results and reports as the steps make them
--- file u/ip
DEF ip AS trans | EACH * END | INSERT + END;
--- file u/cmp
DEF cmp AS trans | EACH < END | INSERT = END;
--- file u/mm
DEF mm AS EACH * | [id,#7] | mod END;
--- file u/lt
DEF lt AS IF < THEN #yes ELSE #no END;
--- file u/%IMPORT
FROM /sys IMPORT id, trans;
FROM /math/arith IMPORT +, *, mod;
FROM /math/logic IMPORT <, =;
--- cwd u
--- stdin
show <<1,2,3>,<4,5,6>> : ip ;
show <<1,2,3>,<4,5,6>> : ip ;
show <<1.5,2>,<2,0.25>> : ip ;
show <<7>,<6>> : ip ;
show <<1,2>,<3,4>,<5,6>> : ip ;
show <<1,2>,<3>> : ip ;
show <<>,<>> : ip ;
show <<1,a>,<3,4>> : ip ;
show <<2147483647,1>,<2,1>> : ip ;
show <<1,5,2>,<4,3,6>> : cmp ;
show <<1,5,2>,<4,3,6>> : cmp ;
show <<1,<5>>,<4,3>> : cmp ;
show <<3,4>,<5,6>,<2,9>> : mm ;
show <<3,4>,<5,6>,<2,9>> : mm ;
show <<3,4>,<5,6,1>> : mm ;
show <<3,4>,<5,x>> : mm ;
show <<3,4>,<1.5,2>> : mm ;
show <1,2> : lt ;
show <1,2> : lt ;
show <b,a> : lt ;
show <1,a> : lt ;
--- stdout
kel> 32
kel> 32
kel> 3.5
kel> 42
kel> 
/math/arith/*: not a numeric pair
<1,3,5>
 | | |EXIT>  ? : /math/arith/*
 | |EXIT>  ? : EACH /math/arith/* END
 |EXIT>  ? : /sys/trans|EACH .. END|INSERT .. END
EXIT>  ? : $T/u/ip
?
kel> 
/sys/trans: argument not rectangular.
<<1,2>,<3>>
 | |EXIT>  ? : /sys/trans
 |EXIT>  ? : /sys/trans|EACH .. END|INSERT .. END
EXIT>  ? : $T/u/ip
?
kel> INSERT /math/arith/+ END: empty sequence
<>
 | |EXIT>  ? : INSERT /math/arith/+ END
 |EXIT>  ? : /sys/trans|EACH .. END|INSERT .. END
EXIT>  ? : $T/u/ip
?
kel> 
/math/arith/*: not a numeric pair
<a,4>
 | | |EXIT>  ? : /math/arith/*
 | |EXIT>  ? : EACH /math/arith/* END
 |EXIT>  ? : /sys/trans|EACH .. END|INSERT .. END
EXIT>  ? : $T/u/ip
?
kel> 4.29497e+09
kel> f
kel> f
kel> 
/math/logic/<: not an atomic pair
<<5>,3>
 | | |EXIT>  ? : /math/logic/<
 | |EXIT>  ? : EACH /math/logic/< END
 |EXIT>  ? : /sys/trans|EACH .. END|INSERT .. END
EXIT>  ? : $T/u/cmp
?
kel> <5,2,4>
kel> <5,2,4>
kel> 
/math/arith/*: not a numeric pair
<5,6,1>
 | | |EXIT>  ? : /math/arith/*
 | |EXIT>  ? : /math/arith/*|[..,..]|/math/arith/mod
 |EXIT>  ? : EACH ..|..|.. END
EXIT>  ? : $T/u/mm
?
kel> 
/math/arith/*: not a numeric pair
<5,x>
 | | |EXIT>  ? : /math/arith/*
 | |EXIT>  ? : /math/arith/*|[..,..]|/math/arith/mod
 |EXIT>  ? : EACH ..|..|.. END
EXIT>  ? : $T/u/mm
?
kel> <5,3>
kel> yes
kel> yes
kel> no
kel> 
/math/logic/<: strings and numbers not comparable
<1,a>
 | |EXIT>  ? : /math/logic/<
 |EXIT>  ? : IF /math/logic/< THEN #yes ELSE #no END
EXIT>  ? : $T/u/lt
?
kel> 

=== EACH of a selector or a constant over a list held twice leaves the other holder its list
--- file u/%IMPORT
FROM /sys IMPORT id;
--- cwd u
--- stdin
show <<1,2>,<3,4>> : [EACH 2 END, id] ;
show <<1,2>,<3>,<5,6>> : [EACH 2 END, id] ;
show <<1,2>,<3,4>> : [EACH #k END, id] ;
--- stdout
kel> <<2,4>,<<1,2>,<3,4>>>
kel> 2: index off right end
<3>
 | |EXIT>  ? : 2
 |EXIT>  ? : EACH 2 END
EXIT>  ? : [EACH .. END,/sys/id]
?
kel> <<k,k>,<<1,2>,<3,4>>>
kel> 

=== a length compared with a constant, counted only as far as the comparison needs
--- file u/lc
DEF lc AS [[length,#2] | <, [length,#2] | >=, [length,#0] | >, [length,#-1] | <=, [length,#3] | =];
--- file u/%IMPORT
FROM /sys IMPORT length;
FROM /math/logic IMPORT <, >=, >, <=, =;
--- cwd u
--- stdin
show <> : lc ;
show <> : lc ;
show <1> : lc ;
show <1,2> : lc ;
show <1,2,3> : lc ;
show <1,2,3,4,5> : lc ;
show 7 : lc ;
--- stdout
kel> <t,f,f,f,f>
kel> <t,f,f,f,f>
kel> <t,f,t,f,f>
kel> <f,t,t,f,f>
kel> <f,t,t,f,t>
kel> <f,t,t,f,f>
kel> 
/sys/length: not a sequence
7
 | | | |EXIT>  ? : /sys/length
 | | |EXIT>  ? : [/sys/length,#2]
 | |EXIT>  ? : [..,..]|/math/logic/<
 |EXIT>  ? : [..|..,..|..,..|..,..|..,..|..]
EXIT>  ? : $T/u/lc
?
kel> 

=== FILTER over a list held once whose dropped elements hold the rest of it
--- stdin
show <1,2> : [/sys/id, /sys/id] | /sys/apndl | FILTER /math/logic/atom END ;
show <1,2> : [/sys/id, /sys/tl] | /sys/apndl | FILTER /math/logic/atom END ;
show 3 : /sys/iota | [/sys/id, /sys/id] | /sys/apndl | FILTER /math/logic/numeric END | /sys/length ;
show <1,2> : [/sys/id, /sys/id] | /sys/apndl | [/sys/id, /sys/id] | /sys/apndl | FILTER /math/logic/atom END ;
show <1,<2>> : [/sys/id, /sys/id] | /sys/apndr | FILTER /math/logic/atom END ;
--- stdout
kel> <1,2>
kel> <2>
kel> 3
kel> <1,2>
kel> <1>
kel> 

=== EACH of a constant or a selector after cells ran out ends in bottom, even on an empty list
# iota that ran out ends with bottom itself, so EACH is never applied.
--- limit as 17000
--- stdin
show 100000000 : /sys/iota | EACH #1 END ;
show 100000000 : /sys/iota | EACH 1 END ;
show 2 : /sys/iota | EACH #1 END ;
--- stdout
kel> NO MORE LIST CELLS LEFT
 |EXIT>  ? : /sys/iota
EXIT>  ? : /sys/iota|EACH .. END
?
kel> NO MORE LIST CELLS LEFT
 |EXIT>  ? : /sys/iota
EXIT>  ? : /sys/iota|EACH .. END
?
kel> <1,1>
kel> 

=== a definition compiled with a built-in runs the new definition once the built-in is edited
--- file u/%IMPORT
FROM /math/logic IMPORT null;
--- file u/f
DEF f AS IF null THEN #e ELSE #n END;
--- env EDITOR=/bin/true
--- cwd u
--- stdin
show <> : f ;
show <1> : f ;
ed /math/logic/null
show <> : f ;
--- stdout
kel> e
kel> n
kel> kel> /math/logic/null: no source definition
 | |EXIT>  ? : /math/logic/null
 |EXIT>  ? : IF /math/logic/null THEN #e ELSE #n END
EXIT>  ? : $T/u/f
?
kel> 

=== a read-only definition called from a test and an operand computes on the argument; where it fails, its own lines and report
--- file u/big
DEF big AS [id,#2] | > ;
--- file u/inc
DEF inc AS [id,#1] | + ;
--- file u/f
DEF f AS IF big THEN inc ELSE [inc, id] | * END;
--- file u/%IMPORT
FROM /sys IMPORT id;
FROM /math/arith IMPORT +, *;
FROM /math/logic IMPORT >;
--- cwd u
--- stdin
show 3 : f ;
show 1 : f ;
show <1> : f ;
show 3 : f ;
show 1 : f ;
--- stdout
kel> 4
kel> 2
kel> 
/math/logic/>: not an atomic pair
<<1>,2>
 | | | |EXIT>  ? : /math/logic/>
 | | |EXIT>  ? : [..,..]|/math/logic/>
 | |EXIT>  ? : $T/u/big
 |EXIT>  ? : IF $T/u/big THEN $T/u/inc ELSE ..|.. END
EXIT>  ? : $T/u/f
?
kel> 4
kel> 2
kel> 

=== a construction read by the steps after it: a value that is that list or its rest is built; a report shows the list
--- file u/g
DEF g AS [[id,id] | tl, [id,#2] | tl | 1, [length, #3, id] | 3 | tl];
--- file u/h
DEF h AS [id, #3, id] | + ;
--- file u/%IMPORT
FROM /sys IMPORT id, tl, length;
FROM /math/arith IMPORT +;
--- cwd u
--- stdin
show <1,2> : g ;
show <3> : g ;
show <1,2> : g ;
show 4 : h ;
show 4 : h ;
--- stdout
kel> <<<1,2>>,2,<2>>
kel> <<<3>>,2,<>>
kel> <<<1,2>>,2,<2>>
kel> 
/math/arith/+: not a numeric pair
<4,3,4>
 | |EXIT>  ? : /math/arith/+
 |EXIT>  ? : [..,..,..]|/math/arith/+
EXIT>  ? : $T/u/h
?
kel> 
/math/arith/+: not a numeric pair
<4,3,4>
 | |EXIT>  ? : /math/arith/+
 |EXIT>  ? : [..,..,..]|/math/arith/+
EXIT>  ? : $T/u/h
?
kel> 

=== a loop in a function applied once calls a definition loaded during it: read-only from then on, and its failure reports as the walker does
--- file u/loop
DEF loop AS [id,#0] | WHILE [1,#0] | > DO [[1,#1] | -, [2, 1 | h] | +] END | 2;
--- file u/h
DEF h AS IF [id,#2] | = THEN #x ELSE [id,#3] | * END;
--- file u/%IMPORT
FROM /sys IMPORT id;
FROM /math/arith IMPORT +, -, *;
FROM /math/logic IMPORT >, =;
--- cwd u
--- stdin
show 4 : loop ;
show 1 : loop ;
--- stdout
kel> 
/math/arith/+: not a numeric pair
<21,x>
 | | | | |EXIT>  ? : /math/arith/+
 | | | |EXIT>  ? : [..,..]|/math/arith/+
 | | |EXIT>  ? : [..|..,..|..]
 | |EXIT>  ? : WHILE ..|.. DO [..,..] END
 |EXIT>  ? : [..,..]|WHILE .. DO .. END|2
EXIT>  ? : $T/u/loop
?
kel> 3
kel> 

=== a construction whose elements call: its first application binds as the walker does
--- file u/f
DEF f AS IF null THEN #<f,t> ELSE [1 | #<0.5, t> | n, tl | f] | 2 END;
--- file u/n
DEF n AS length;
--- file u/use
DEF use AS [1 | bad, 2 | sub1];
--- file u/bad
DEF bad AS [id, #x] | apndr | sum;
--- file u/%IMPORT
FROM /sys IMPORT tl, length, id, apndr;
FROM /math/arith IMPORT sub1, sum;
FROM /math/logic IMPORT null;
--- cwd u
--- stdin
show <3,1,7> : f ;
show <3,1,7> : f ;
depth 3
show <1,2> : use ;
show <1,2> : use ;
--- stdout
kel> <f,t>
kel> <f,t>
kel> kel> 
/sys/apndr: must be <sequence object>
<1,x>
 | | | | |EXIT>  ? : /sys/apndr
 | | | |EXIT>  ? : [/sys/id,#x]|/sys/apndr|/math/arith/sum
 | | |EXIT>  ? : $T/u/bad
 | |EXIT>  ? : 1|$T/u/bad
 |EXIT>  ? : [1|$T/u/bad,2|/math/arith/"sub1"]
EXIT>  ? : $T/u/use
?
kel> 
/sys/apndr: must be <sequence object>
<1,x>
 | | | | |EXIT>  ? : /sys/apndr
 | | | |EXIT>  ? : [/sys/id,#x]|/sys/apndr|/math/arith/sum
 | | |EXIT>  ? : $T/u/bad
 | |EXIT>  ? : 1|$T/u/bad
 |EXIT>  ? : [1|$T/u/bad,2|/math/arith/"sub1"]
EXIT>  ? : $T/u/use
?
kel> 
=== a loop whose first step loads the function its body calls goes on compiled, with its reports
--- file u/sq
DEF sq AS [id, id] | *;
--- file u/squares
DEF squares AS [id, #<>] | WHILE 1 | null | ~ DO [1 | tl, [1 | 1 | sq, 2] | apndl] END | 2;
--- file u/%IMPORT
FROM /sys IMPORT id, tl, apndl;
FROM /math/arith IMPORT *;
FROM /math/logic IMPORT null, ~;
--- cwd u
--- stdin
show <1,2,<3>,4> : squares ;
show <1,2,3,4> : squares ;
--- stdout
kel> 
/math/arith/*: not a numeric pair
<<3>,<3>>
 | | | | | | | | |EXIT>  ? : /math/arith/*
 | | | | | | | |EXIT>  ? : [..,..]|/math/arith/*
 | | | | | | |EXIT>  ? : $T/u/sq
 | | | | | |EXIT>  ? : 1|1|$T/u/sq
 | | | | |EXIT>  ? : [..|..|..,2]
 | | | |EXIT>  ? : [..,..]|/sys/apndl
 | | |EXIT>  ? : [..|..,..|..]
 | |EXIT>  ? : WHILE ..|..|.. DO [..,..] END
 |EXIT>  ? : [..,..]|WHILE .. DO .. END|2
EXIT>  ? : $T/u/squares
?
kel> <16,9,4,1>
kel> 

=== a loop applied once whose branches are first taken at different steps: each binding ends its step, the steps after it go on as made again
--- file u/merge
DEF merge AS [1, 2, #<>]
  | WHILE [1 | null | ~, 2 | null | ~] | all
    DO IF [1 | 1, 2 | 1] | <= THEN [1 | tl, 2, [1 | 1, 3] | apndl]
       ELSE [1, 2 | tl, [2 | 1, 3] | apndl] END
    END
  | [3 | reverse, 1, 2] | cat;
--- file u/grow
DEF grow AS [#<>, #0] | WHILE [2, #6] | < DO
  IF [2, #2] | < THEN [[2, 1] | apndl, [2, #1] | +]
  ELSIF [2, #4] | < THEN [[[2, #10] | *, 1] | apndl, [2, #1] | +]
  ELSE [[2, 1 | tl] | apndl, [2, #1] | +] END END;
--- file u/%IMPORT
FROM /sys IMPORT tl, apndl, reverse, cat;
FROM /math/arith IMPORT +, *;
FROM /math/logic IMPORT <, <=, ~, null, all;
--- cwd u
--- stdin
show <<1,2,3,7>,<4,5,6>> : merge ;
show <<5,6>,<1,2,3,4,7>> : merge ;
show 0 : grow ;
--- stdout
kel> <1,2,3,4,5,6,7>
kel> <1,2,3,4,5,6,7>
kel> <<5,20,1,0>,6>
kel> 

=== a call that stops on an error other than memory leaves the argument in the elements not reached
--- file u/c
DEF c AS IF null THEN [id, #<>] | apply ELSE [tl | c, 1] END;
--- file u/%IMPORT
FROM /sys IMPORT apply, id, tl;
FROM /math/logic IMPORT null;
--- cwd u
--- stdin
show <5,6> : c ;
show <5,6> : c ;
show <5,<6,7>> : c ;
--- stdout
kel> <<<>,<6>>,<5,6>>
kel> <<<>,<6>>,<5,6>>
kel> <<<>,<<6,7>>>,<5,<6,7>>>
kel> 
--- stderr
{NL}INTERNAL ERROR (Apply: empty list)
{NL}INTERNAL ERROR (Apply: empty list)
{NL}INTERNAL ERROR (Apply: empty list)

=== an operand of a binary primitive that stops on an internal error: the pair as far as it got, which the op leaves as it is or reports
--- file u/c
DEF c AS IF null THEN [id, #<>] | apply ELSE [tl | c, 1] END;
--- file u/d
DEF d AS [1, tl | c] | apndl;
--- file u/%IMPORT
FROM /sys IMPORT apply, apndl, id, tl;
FROM /math/arith IMPORT +;
FROM /math/logic IMPORT null;
--- cwd u
--- stdin
show <1,2> : [tl | c, 1] | apndl ;
show <1,2> : [tl | c, 1] | + ;
show <1,2> : d ;
show <1,2> : d ;
--- stdout
kel> <<<>,<2>>,<1,2>>
kel> 
/math/arith/+: not a numeric pair
<<<>,<2>>,<1,2>>
 |EXIT>  ? : /math/arith/+
EXIT>  ? : [..,..]|/math/arith/+
?
kel> <1,<<>,<2>>>
kel> <1,<<>,<2>>>
kel> 
--- stderr
{NL}INTERNAL ERROR (Apply: empty list)
{NL}INTERNAL ERROR (Apply: empty list)
{NL}INTERNAL ERROR (Apply: empty list)
{NL}INTERNAL ERROR (Apply: empty list)

=== a binary primitive whose first operand picks elements that the second drops: held once, they are its own; shared, or where the first may stop on an internal error, the walker's answer
--- file u/pairs
DEF pairs AS IF [length, #2] | < THEN id ELSE [[1, 2] | cat, tl | tl | pairs] | apndl END;
--- file u/sumh
DEF sumh AS [[1, 2] | +, tl | tl] | apndl;
--- file u/ih
DEF ih AS [[2, 1] | ie, tl | tl] | apndl;
--- file u/ie
DEF ie AS [1, #<>] | apply;
--- file u/hd
DEF hd AS [1 | reverse, tl] | apndl;
--- file u/%IMPORT
FROM /sys IMPORT id, tl, apply, apndl, apndr, cat, length, reverse;
FROM /math/arith IMPORT +;
FROM /math/logic IMPORT <;
--- cwd u
--- stdin
show <<1>,<2>,<3>,<4>,<5>> : pairs ;
show <<1>,<2>,<3>,<4>,<5>> : pairs ;
show <<1>,<2>> : [id, id] | cat | pairs ;
show <<1>,<2>,<3>> : [pairs, id] ;
show <<1>,<2>,<3>> : [pairs, id] ;
show <1,2,<3>> : sumh ;
show <1,a,<3>> : sumh ;
show <1,2> : sumh ;
show <1> : sumh ;
show <x,y,<3>> : ih ;
show <x,y,<3>> : ih ;
show <<1,2>,<3>> : hd ;
show <<1,2>,<3>> : hd ;
--- stdout
kel> <<1,2>,<3,4>,<5>>
kel> <<1,2>,<3,4>,<5>>
kel> <<1,2>,<1,2>>
kel> <<<1,2>,<3>>,<<1>,<2>,<3>>>
kel> <<<1,2>,<3>>,<<1>,<2>,<3>>>
kel> <3,<3>>
kel> 
/math/arith/+: not a numeric pair
<1,a>
 | | | |EXIT>  ? : /math/arith/+
 | | |EXIT>  ? : [..,..]|/math/arith/+
 | |EXIT>  ? : [..|..,..|..]
 |EXIT>  ? : [..,..]|/sys/apndl
EXIT>  ? : $T/u/sumh
?
kel> <3>
kel> 2: index off right end
<1>
 | | | | |EXIT>  ? : 2
 | | | |EXIT>  ? : [1,2]
 | | |EXIT>  ? : [..,..]|/math/arith/+
 | |EXIT>  ? : [..|..,..|..]
 |EXIT>  ? : [..,..]|/sys/apndl
EXIT>  ? : $T/u/sumh
?
kel> <y,<x,y,<3>>>
kel> <y,<x,y,<3>>>
kel> <<2,1>,<3>>
kel> <<2,1>,<3>>
kel> 
--- stderr
{NL}INTERNAL ERROR (Apply: empty list)
{NL}INTERNAL ERROR (Apply: empty list)

=== a pipe applied while names in it are unbound binds those the walker would have bound: none of a step not reached, none of a branch not taken
--- file u/p
DEF p AS EACH IF [id, #3] | < THEN [id, #1] | + ELSE [id, #2] | * END END | FILTER [id, #4] | > END | length;
--- file u/%IMPORT
FROM /sys IMPORT id, length;
FROM /math/arith IMPORT +, *;
FROM /math/logic IMPORT <, >;
--- cwd u
--- stdin
depth 9
show <1,2,x> : p ;
show <1,2> : p ;
show <1,x> : p ;
show <5,2> : p ;
show <1,x> : p ;
--- stdout
kel> kel> 
/math/logic/<: strings and numbers not comparable
<x,3>
 | | | | |EXIT>  ? : /math/logic/<
 | | | |EXIT>  ? : [/sys/id,#3]|/math/logic/<
 | | |EXIT>  ? : IF [/sys/id,#3]|/math/logic/< THEN [/sys/id,#1]|/math/arith/+ ELSE [/sys/id,#2]|/math/arith/"*" END
 | |EXIT>  ? : EACH IF [/sys/id,#3]|/math/logic/< THEN [/sys/id,#1]|/math/arith/+ ELSE [/sys/id,#2]|/math/arith/"*" END END
 |EXIT>  ? : EACH IF [/sys/id,#3]|/math/logic/< THEN [/sys/id,#1]|/math/arith/+ ELSE [/sys/id,#2]|/math/arith/"*" END END|FILTER [/sys/id,#4]|/math/logic/">" END|/sys/length
EXIT>  ? : $T/u/p
?
kel> 0
kel> 
/math/logic/<: strings and numbers not comparable
<x,3>
 | | | | |EXIT>  ? : /math/logic/<
 | | | |EXIT>  ? : [/sys/id,#3]|/math/logic/<
 | | |EXIT>  ? : IF [/sys/id,#3]|/math/logic/< THEN [/sys/id,#1]|/math/arith/+ ELSE [/sys/id,#2]|/math/arith/"*" END
 | |EXIT>  ? : EACH IF [/sys/id,#3]|/math/logic/< THEN [/sys/id,#1]|/math/arith/+ ELSE [/sys/id,#2]|/math/arith/"*" END END
 |EXIT>  ? : EACH IF [/sys/id,#3]|/math/logic/< THEN [/sys/id,#1]|/math/arith/+ ELSE [/sys/id,#2]|/math/arith/"*" END END|FILTER [/sys/id,#4]|/math/logic/> END|/sys/length
EXIT>  ? : $T/u/p
?
kel> 1
kel> 
/math/logic/<: strings and numbers not comparable
<x,3>
 | | | | |EXIT>  ? : /math/logic/<
 | | | |EXIT>  ? : [/sys/id,#3]|/math/logic/<
 | | |EXIT>  ? : IF [/sys/id,#3]|/math/logic/< THEN [/sys/id,#1]|/math/arith/+ ELSE [/sys/id,#2]|/math/arith/* END
 | |EXIT>  ? : EACH IF [/sys/id,#3]|/math/logic/< THEN [/sys/id,#1]|/math/arith/+ ELSE [/sys/id,#2]|/math/arith/* END END
 |EXIT>  ? : EACH IF [/sys/id,#3]|/math/logic/< THEN [/sys/id,#1]|/math/arith/+ ELSE [/sys/id,#2]|/math/arith/* END END|FILTER [/sys/id,#4]|/math/logic/> END|/sys/length
EXIT>  ? : $T/u/p
?
kel> 

=== a call of a definition that calls one that may stop on such an error leaves the argument too; one that cannot, the same value
--- file u/c
DEF c AS IF null THEN h ELSE [tl | c, 1] END;
--- file u/h
DEF h AS [id, #<>] | apply;
--- file u/d
DEF d AS IF null THEN #<> ELSE [tl | d, 1] END;
--- file u/%IMPORT
FROM /sys IMPORT apply, id, tl;
FROM /math/logic IMPORT null;
--- cwd u
--- stdin
show <5,6> : c ;
show <5,6> : c ;
show <5,<6,7>> : d ;
show <5,<6,7>> : d ;
--- stdout
kel> <<<>,<6>>,<5,6>>
kel> <<<>,<6>>,<5,6>>
kel> <<<>,<6,7>>,5>
kel> <<<>,<6,7>>,5>
kel> 
--- stderr
{NL}INTERNAL ERROR (Apply: empty list)
{NL}INTERNAL ERROR (Apply: empty list)

=== a call that could not stop on such an error, once a definition it calls is edited so that it can, leaves the argument in the elements not reached again
--- file u/c
DEF c AS [1 | h, 2];
--- file u/h
DEF h AS g;
--- file u/g
DEF g AS [id, #1] | apndr;
--- file u/%IMPORT
FROM /sys IMPORT apply, apndr, id;
--- exec ed.sh
#!/bin/sh
printf 'DEF g AS [id, #<>] | apply;\n' > "$1"
--- env EDITOR=$T/ed.sh
--- cwd u
--- stdin
show <<>,5> : c ;
show <<>,5> : c ;
ed g
show <<>,5> : c ;
show <<>,5> : c ;
--- stdout
kel> <<1>,5>
kel> <<1>,5>
kel> kel> <<>,<<>,5>>
kel> <<>,<<>,5>>
kel> 
--- stderr
{NL}INTERNAL ERROR (Apply: empty list)
{NL}INTERNAL ERROR (Apply: empty list)

=== a construction that is its argument's element with one element replaced by a call, as a tree's insert has it: made in that element's own cells where it and the argument are held once; shared at the top or further down, or where the call may stop on an internal error, the walker's answer
--- file u/ins
DEF ins AS
  IF 1 | null THEN [#<>, 2, #<>]
  ELSIF [2, 1 | 2] | < THEN [[1 | 1, 2] | ins, 1 | 2, 1 | 3]
  ELSIF [1 | 2, 2] | < THEN [1 | 1, 1 | 2, [1 | 3, 2] | ins]
  ELSE 1
  END;
--- file u/build
DEF build AS [#<>, id] | WHILE 2 | null | ~ DO [[1, 2 | 1] | ins, 2 | tl] END | 1;
--- file u/insr
DEF insr AS IF 2 | null THEN [#<>, 1, #<>] ELSIF [1, 2 | 2] | < THEN [[1, 2 | 1] | insr, 2 | 2, 2 | 3] ELSE 2 END;
--- file u/bad
DEF bad AS IF 1 | null THEN [#<>, 2 | bad2, #<>] ELSE [[1 | 1, 2] | bad, 1 | 2, 1 | 3] END;
--- file u/bad2
DEF bad2 AS [id, #<>] | apply;
--- file u/%IMPORT
FROM /sys IMPORT id, tl, apply;
FROM /math/logic IMPORT <, null, ~;
--- cwd u
--- stdin
show <<>, 5> : ins ;
show <<5,3,8,1,4,9,7>> : [1 | build, 1] ;
show <5,3,8,1,4,9,7,3> : build ;
show <5,3,8,1,4,9,7,3> : build ;
show <<<>,5,<>>, 3> : [ins, 1] ;
show <<<>,5,<>>, 3> : [ins, 1] ;
show <<<>,3,<>>, 1> : [[1, #5, #<>], 1, 2] | [[1, 3] | ins, 2] ;
show <<<>,3,<>>, 1> : [[1, #5, #<>], 1, 2] | [[1, 3] | ins, 2] ;
show <<<>,3,<>>, 9> : [[#<>, #5, 1], 1, 2] | [[1, 3] | ins, 2] ;
show <<<<>,2,<>>,5,<>>, 1> : bad ;
show <1, <<<>,5,<>>,7,<>>> : insr ;
show <1, <<<>,5,<>>,7,<>>> : [insr, 2] ;
--- stdout
kel> <<>,5,<>>
kel> <
   <
      <<<>,1,<>>,3,<<>,4,<>>>
      5
      <<<>,7,<>>,8,<<>,9,<>>>
   >
   <5,3,8,1,4,9,7>
>
kel> <
   <<<>,1,<>>,3,<<>,4,<>>>
   5
   <<<>,7,<>>,8,<<>,9,<>>>
>
kel> <
   <<<>,1,<>>,3,<<>,4,<>>>
   5
   <<<>,7,<>>,8,<<>,9,<>>>
>
kel> <<<<>,3,<>>,5,<>>,<<>,5,<>>>
kel> <<<<>,3,<>>,5,<>>,<<>,5,<>>>
kel> <<<<<>,1,<>>,3,<>>,5,<>>,<<>,3,<>>>
kel> <<<<<>,1,<>>,3,<>>,5,<>>,<<>,3,<>>>
kel> <<<>,5,<<>,3,<<>,9,<>>>>,<<>,3,<>>>
kel> <
   <
      <<>,1,<<>,1>>
      <<<>,2,<>>,1>
      <<<>,2,<>>,1>
   >
   <<<<>,2,<>>,5,<>>,1>
   <<<<>,2,<>>,5,<>>,1>
>
kel> <<<<>,1,<>>,5,<>>,7,<>>
kel> <
   <<<<>,1,<>>,5,<>>,7,<>>
   <<<>,5,<>>,7,<>>
>
kel> 
--- stderr
{NL}INTERNAL ERROR (Apply: empty list)

=== trans of rows that trim the argument at its ends, walked in the argument itself: the pairs of neighbours tested, taken apart, kept or folded; rows of unequal length, an empty one or a trim of no sequence, the walker's reports
--- file u/sorted
DEF sorted AS [tlr, tl] | trans | EACH <= END | all;
--- file u/steps
DEF steps AS [tl | tl, tlr | tlr] | trans | EACH - END;
--- file u/rises
DEF rises AS [tlr, tl] | trans | FILTER < END;
--- file u/odd
DEF odd AS [tl, tlr | tlr] | trans | EACH + END;
--- file u/sums
DEF sums AS [tlr, tl] | trans | EACH + END | INSERT + END;
--- file u/%IMPORT
FROM /sys IMPORT id, tl, tlr, trans;
FROM /math/arith IMPORT +, -;
FROM /math/logic IMPORT <, <=, all;
--- cwd u
--- stdin
show <1,2,2,5> : sorted ;
show <1,2,2,5> : sorted ;
show <1,3,2> : sorted ;
show <7> : sorted ;
show <> : sorted ;
show 7 : sorted ;
show <1,2,4,8,16> : steps ;
show <1,2,4,8,16> : steps ;
show <1,2> : steps ;
show <3,1,4,1,5,9,2,6> : rises ;
show <3,1,4,1,5,9,2,6> : [rises, id] ;
show <1,a,3> : sums ;
show <1,2,3,4> : sums ;
show <1,2,3,4> : odd ;
--- stdout
kel> t
kel> t
kel> f
kel> t
kel> 
/sys/tlr: empty sequence
<>
 | | |EXIT>  ? : /sys/tlr
 | |EXIT>  ? : [/sys/tlr,/sys/tl]
 |EXIT>  ? : [..,..]|/sys/trans|EACH .. END|/math/logic/all
EXIT>  ? : $T/u/sorted
?
kel> 
/sys/tlr: not a sequence
7
 | | |EXIT>  ? : /sys/tlr
 | |EXIT>  ? : [/sys/tlr,/sys/tl]
 |EXIT>  ? : [..,..]|/sys/trans|EACH .. END|/math/logic/all
EXIT>  ? : $T/u/sorted
?
kel> <3,6,12>
kel> <3,6,12>
kel> <>
kel> <
   <1,4>
   <1,5>
   <5,9>
   <2,6>
>
kel> <
   <
      <1,4>
      <1,5>
      <5,9>
      <2,6>
   >
   <3,1,4,1,5,9,2,6>
>
kel> 
/math/arith/+: not a numeric pair
<1,a>
 | | |EXIT>  ? : /math/arith/+
 | |EXIT>  ? : EACH /math/arith/+ END
 |EXIT>  ? : [..,..]|/sys/trans|EACH .. END|INSERT .. END
EXIT>  ? : $T/u/sums
?
kel> 15
kel> 
/sys/trans: argument not rectangular.
<<2,3,4>,<1,2>>
 | |EXIT>  ? : /sys/trans
 |EXIT>  ? : [..,..]|/sys/trans|EACH .. END
EXIT>  ? : $T/u/odd
?
kel> 
