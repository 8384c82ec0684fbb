# The logic and comparison library of /math/logic. Integers
# compare exactly; any comparison with a float is tolerant, equal within
# 1e-8 of the larger magnitude. The reader makes integral tokens integers
# (1.000000001 is the integer 1), so the floats below are non-integral ones.

=== connectives over the four boolean pairs
--- stdin
show <f,f> : /math/logic/and ;
show <t,f> : /math/logic/and ;
show <f,t> : /math/logic/and ;
show <t,t> : /math/logic/and ;
show <f,f> : /math/logic/or ;
show <t,f> : /math/logic/or ;
show <f,t> : /math/logic/or ;
show <t,t> : /math/logic/or ;
show <f,f> : /math/logic/xor ;
show <t,f> : /math/logic/xor ;
show <f,t> : /math/logic/xor ;
show <t,t> : /math/logic/xor ;
show <f,f> : /math/logic/imply ;
show <t,f> : /math/logic/imply ;
show <f,t> : /math/logic/imply ;
show <t,t> : /math/logic/imply ;
show t : /math/logic/~ ;
show f : /math/logic/~ ;
--- stdout
kel> f
kel> f
kel> f
kel> t
kel> f
kel> t
kel> t
kel> t
kel> f
kel> t
kel> t
kel> f
kel> t
kel> f
kel> t
kel> t
kel> f
kel> t
kel> 

=== predicates on kinds, lengths and membership
--- stdin
show f : /math/logic/false ;
show t : /math/logic/false ;
show 0 : /math/logic/false ;
show <> : /math/logic/false ;
show "f" : /math/logic/false ;
show x : /math/logic/atom ;
show 1.5 : /math/logic/atom ;
show t : /math/logic/atom ;
show <1> : /math/logic/atom ;
show 1.5 : /math/logic/numeric ;
show "1" : /math/logic/numeric ;
show 0 : /math/logic/boolean ;
show f : /math/logic/boolean ;
show <1,2> : /math/logic/pair ;
show <1> : /math/logic/pair ;
show 7 : /math/logic/pair ;
show ? : /math/logic/pair ;
show <> : /math/logic/null ;
show <<>> : /math/logic/null ;
show 3 : /math/logic/odd ;
show -3 : /math/logic/odd ;
show 4 : /math/logic/odd ;
show <> : /math/logic/all ;
show <t,f> : /math/logic/all ;
show <> : /math/logic/any ;
show <f,t> : /math/logic/any ;
show <<1,2,3>,<4,5>> : /math/logic/longer ;
show <<1,2,3>,<4,5>> : /math/logic/shorter ;
show <<1,2>,<4,5>> : /math/logic/longer ;
show <<1,2>,<4,5>> : /math/logic/shorter ;
show <<1,<2>,3>,<2>> : /math/logic/member ;
show <<1,2,3>,2.000000001> : /math/logic/member ;
show <<1,2.5>,2.500000001> : /math/logic/member ;
show <<>,1> : /math/logic/member ;
--- stdout
kel> t
kel> f
kel> f
kel> f
kel> f
kel> t
kel> t
kel> t
kel> f
kel> t
kel> f
kel> f
kel> t
kel> t
kel> f
kel> f
kel> f
kel> t
kel> f
kel> t
kel> t
kel> f
kel> t
kel> f
kel> f
kel> t
kel> t
kel> f
kel> f
kel> f
kel> t
kel> t
kel> t
kel> f
kel> 

=== equality: exact for integers, tolerant with a float
--- stdin
show <2,2> : /math/logic/= ;
show <100000000,100000001> : /math/logic/= ;
show <100000000,100000000.5> : /math/logic/= ;
show <3,3.00000002> : /math/logic/= ;
show <3,3.0000001> : /math/logic/= ;
show <1.5,1.500000001> : /math/logic/= ;
show <2147483648,2147483648.5> : /math/logic/= ;
show <<1.5,<2,3>>,<1.500000001,<2,3>>> : /math/logic/= ;
show <<1,2>,<1,2,3>> : /math/logic/= ;
show <<>,<>> : /math/logic/= ;
show <t,1> : /math/logic/= ;
show <abc,"abc"> : /math/logic/= ;
show <?,?> : /math/logic/= ;
show <1,2> : /math/logic/~= ;
show <<a>,<a>> : /math/logic/~= ;
--- stdout
kel> t
kel> f
kel> t
kel> t
kel> f
kel> t
kel> t
kel> t
kel> f
kel> t
kel> f
kel> t
kel> t
kel> t
kel> f
kel> 

=== ordering: exact for integers, tolerant with a float
--- stdin
show <1,2> : /math/logic/< ;
show <2,1> : /math/logic/> ;
show <2,2> : /math/logic/>= ;
show <3,2> : /math/logic/<= ;
show <100000000,100000001> : /math/logic/< ;
show <100000000,100000000.5> : /math/logic/< ;
show <100000000,100000000.5> : /math/logic/<= ;
show <1.5,1.500000001> : /math/logic/< ;
show <1.5,1.500000001> : /math/logic/>= ;
show <1.5,1.6> : /math/logic/< ;
show <abc,abd> : /math/logic/< ;
show <abc,ab> : /math/logic/> ;
show <"",a> : /math/logic/< ;
--- stdout
kel> t
kel> t
kel> t
kel> f
kel> t
kel> f
kel> t
kel> f
kel> t
kel> t
kel> t
kel> t
kel> t
kel> 

=== the reports of the logic primitives
--- stdin
show <t> : /math/logic/and ;
show 1 : /math/logic/~ ;
show 2.5 : /math/logic/odd ;
show 1e10 : /math/logic/odd ;
show 0 : /math/logic/null ;
show <f,3> : /math/logic/all ;
show <1,2,3> : /math/logic/= ;
show <<1>,2> : /math/logic/< ;
show <t,a> : /math/logic/< ;
show <1,a> : /math/logic/< ;
show <<1>,2> : /math/logic/longer ;
show <1,<1>> : /math/logic/member ;
--- stdout
kel> 
/math/logic/and: not a boolean pair
<t>
EXIT>  ? : /math/logic/and
?
kel> 
/math/logic/~: not boolean
1
EXIT>  ? : /math/logic/~
?
kel> 
/math/logic/odd: not an integer
2.5
EXIT>  ? : /math/logic/odd
?
kel> 
/math/logic/odd: not enough precision
1e+10
EXIT>  ? : /math/logic/odd
?
kel> 
/math/logic/null: not a sequence
0
EXIT>  ? : /math/logic/null
?
kel> 
/math/logic/all: non-boolean element
<f,3>
EXIT>  ? : /math/logic/all
?
kel> 
/math/logic/=: argument not a pair
<1,2,3>
EXIT>  ? : /math/logic/=
?
kel> 
/math/logic/<: not an atomic pair
<<1>,2>
EXIT>  ? : /math/logic/<
?
kel> 
/math/logic/<: booleans not comparable
<t,a>
EXIT>  ? : /math/logic/<
?
kel> 
/math/logic/<: strings and numbers not comparable
<1,a>
EXIT>  ? : /math/logic/<
?
kel> 
/math/logic/longer: not a pair of sequences
<<1>,2>
EXIT>  ? : /math/logic/longer
?
kel> 
/math/logic/member: must be <sequence object>
<1,<1>>
EXIT>  ? : /math/logic/member
?
kel> 

=== bottom is reported by no predicate
--- stdin
show ? : /math/logic/false ;
show ? : /math/logic/atom ;
show ? : /math/logic/and ;
--- stdout
kel> EXIT>  ? : /math/logic/false
?
kel> EXIT>  ? : /math/logic/atom
?
kel> EXIT>  ? : /math/logic/and
?
kel> 

=== an integer and an integral float are equal (the float made by %)
--- stdin
show <6,3> : [/math/arith/%, #2] | /math/logic/= ;
show <6,3> : [/math/arith/%, #2] | /math/logic/<= ;
show <6,3> : [/math/arith/%, #2] | /math/logic/< ;
show <6,3> : [#<1,2>, /math/arith/%] | /math/logic/member ;
--- stdout
kel> t
kel> t
kel> f
kel> t
kel> 

=== strings longer than a cell compare by their further cells; a boolean on either side is not comparable
--- stdin
show <"aaaaaaaaaab","aaaaaaaaaa"> : /math/logic/= ;
show <"aaaaaaaaaab","aaaaaaaaaa"> : /math/logic/> ;
show <"aaaaaaaaaa","aaaaaaaaaab"> : /math/logic/> ;
show <"aaaaaaaaaa","aaaaaaaaaab"> : /math/logic/< ;
show <"aaaaaaaaaaaaaaaaaaaaaaab","aaaaaaaaaaaaaaaaaaaaaaaa"> : /math/logic/> ;
show <"aaaaaaaaaaaaaaaaaaaaaaab","aaaaaaaaaaaaaaaaaaaaaaaa"> : /math/logic/= ;
show <1,t> : /math/logic/< ;
--- stdout
kel> f
kel> t
kel> f
kel> t
kel> t
kel> f
kel> 
/math/logic/<: booleans not comparable
<1,t>
EXIT>  ? : /math/logic/<
?
kel> 
