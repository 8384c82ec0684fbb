# The primitives apply and def: function expressions as objects.

=== def gives a definition back with bound names as paths, and apply runs it
--- file u/fe
DEF fe AS EACH /math/arith/+ END;
--- file u/ge
DEF ge AS fe;
--- cwd u
--- stdin
show <<1,2>,<3,4>> : fe ;
show <tmp,$N,u,fe> : /sys/def ;
show <tmp,$N,u,fe> : /sys/def ;
show <<<5,6>>, <tmp,$N,u,fe>> : [1, 2 | /sys/def] | /sys/apply ;
show <tmp,$N,u,ge> : /sys/def ;
show <<3,4>, <math,arith,"*">> : /sys/apply ;
show <<1,2>, <<sys,each>, <math,arith,"+">>> : /sys/apply ;
--- stdout
kel> <3,7>
kel> <<sys,each>,<math,arith,"+">>
kel> <<sys,each>,<math,arith,"+">>
kel> <11>
kel> <tmp,$N,u,fe>
kel> 12
kel> 
/math/arith/+: not a numeric pair
1
 | |EXIT>  ? : /math/arith/+
 |EXIT>  ? : EACH /math/arith/+ END
EXIT>  ? : /sys/apply
?
kel> 

=== def yields false for what has no loadable definition
--- dir u/sub
--- cwd u
--- stdin
show <math,arith,"+"> : /sys/def ;
show <tmp,$N,u> : /sys/def ;
show <tmp,$N,u,sub> : /sys/def ;
show <tmp,$N,u,nofile> : /sys/def ;
show <1,2> : /sys/def ;
show 7 : /sys/def ;
--- stdout
kel> f
kel> f
kel> f
kel> f
kel> f
kel> 
/sys/def: not a sequence
7
f
kel> 

=== apply reports what it cannot use
--- stdin
show <1> : /sys/apply ;
show <1,2,3> : /sys/apply ;
show <1, 5> : /sys/apply ;
show <1, <<sys,id>, 3>> : /sys/apply ;
show <<1,2>, <<sys,each>, <math,arith,"+">, 3>> : /sys/apply ;
--- stdout
kel> 
/sys/apply: not a pair
<1>
EXIT>  ? : /sys/apply
?
kel> 
/sys/apply: not a pair
<1,2,3>
EXIT>  ? : /sys/apply
?
kel> 5: Invalid function/form definition
EXIT>  ? : /sys/apply
?
kel> /sys/id: primitive used as a form
 |EXIT>  ? : (/sys/id 3)
EXIT>  ? : /sys/apply
?
kel> <1,2>
kel> 
--- stderr
{NL}INTERNAL ERROR (FF_Each: Funs not a singleton)

=== def works on its own copy: the stored definition keeps its bound names
# A name is bound in place when it is first applied, and printed unquoted from
# then on; def must not unbind the stored one.
--- file u/fe
DEF fe AS EACH /math/arith/+ END;
--- cwd u
--- stdin
trace on fe ;
show <<1,2>> : fe ;
show <tmp,$N,u,fe> : /sys/def ;
show <<1,2>> : fe ;
--- stdout
kel> kel> ENTER> <<1,2>> : $T/u/fe
 |ENTER> <<1,2>> : EACH /math/arith/"+" END
 | |ENTER> <1,2> : /math/arith/+
 | |EXIT>  3 : /math/arith/+
 |EXIT>  <3> : EACH /math/arith/+ END
EXIT>  <3> : $T/u/fe
<3>
kel> <<sys,each>,<math,arith,"+">>
kel> ENTER> <<1,2>> : $T/u/fe
 |ENTER> <<1,2>> : EACH /math/arith/+ END
 | |ENTER> <1,2> : /math/arith/+
 | |EXIT>  3 : /math/arith/+
 |EXIT>  <3> : EACH /math/arith/+ END
EXIT>  <3> : $T/u/fe
<3>
kel> 
