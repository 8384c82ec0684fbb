# The arithmetic library of /math/arith. An integer result stays
# an integer while it fits in 32 bits; a float prints with "%g", so a float
# of 1e6 or more shows in exponent form (2e+06) where the integer shows all
# its digits (2000000). The reader keeps -2147483648 as a float, so the
# smallest integer is made with - or sub1.

=== pair arithmetic results
--- stdin
show <2,3> : /math/arith/+ ;
show <2147483646,1> : /math/arith/+ ;
show <2147483647,1> : /math/arith/+ ;
show <-2147483647,-2> : /math/arith/+ ;
show <1.5,2> : /math/arith/+ ;
show <-2147483647,1> : /math/arith/- ;
show <-2147483647,2> : /math/arith/- ;
show <2147483647,-1> : /math/arith/- ;
show <5,7.5> : /math/arith/- ;
show <46340,46340> : /math/arith/* ;
show <65536,65536> : /math/arith/* ;
show <0,7> : /math/arith/* ;
show <-1073741824,2> : /math/arith/* ;
show <1000,1000.0> : /math/arith/* ;
show <1e300,1e300> : /math/arith/* ;
show <7,2> : /math/arith/% ;
show <4000000,2> : /math/arith/% ;
show <1,3> : /math/arith/% ;
show <2,10> : /math/arith/power ;
show <2,0.5> : /math/arith/power ;
show <10,400> : /math/arith/power ;
show <-8,0.5> : /math/arith/power ;
show <3,-2> : /math/arith/min ;
show <3,-2> : /math/arith/max ;
show <2,2> : /math/arith/min ;
show <4000000,5000000.5> : /math/arith/min ;
show <4000000,5000000.5> : /math/arith/max ;
--- stdout
kel> 5
kel> 2147483647
kel> 2.14748e+09
kel> -2.14748e+09
kel> 3.5
kel> -2147483648
kel> -2.14748e+09
kel> 2.14748e+09
kel> -2.5
kel> 2147395600
kel> 4.29497e+09
kel> 0
kel> -2147483648
kel> 1000000
kel> inf
kel> 3.5
kel> 2e+06
kel> 0.333333
kel> 1024
kel> 1.41421
kel> inf
kel> -nan
kel> -2
kel> 3
kel> 2
kel> 4e+06
kel> 5e+06
kel> 

=== mod and div: integers for a non-negative dividend and positive divisor, floored floats otherwise
--- stdin
show <7,2> : /math/arith/div ;
show <7000000,1> : /math/arith/div ;
show <-7,2> : /math/arith/div ;
show <7,-2> : /math/arith/div ;
show <-7000000,1> : /math/arith/div ;
show <7.5,2> : /math/arith/div ;
show <7,2> : /math/arith/mod ;
show <0,5> : /math/arith/mod ;
show <-7,2> : /math/arith/mod ;
show <7,-2> : /math/arith/mod ;
show <-7,-2> : /math/arith/mod ;
show <-1,10000000> : /math/arith/mod ;
show <7.5,2> : /math/arith/mod ;
--- stdout
kel> 3
kel> 7000000
kel> -4
kel> -4
kel> -7e+06
kel> 3
kel> 1
kel> 0
kel> 1
kel> -1
kel> -1
kel> 1e+07
kel> 1.5
kel> 

=== a zero divisor is an error for %, mod and div
--- stdin
show <1,0> : /math/arith/% ;
show <7,0> : /math/arith/mod ;
show <7.5,0> : /math/arith/div ;
--- stdout
kel> 
/math/arith/%: division by zero
<1,0>
EXIT>  ? : /math/arith/%
?
kel> 
/math/arith/mod: division by zero
<7,0>
EXIT>  ? : /math/arith/mod
?
kel> 
/math/arith/div: division by zero
<7.5,0>
EXIT>  ? : /math/arith/div
?
kel> 

=== minus, add1 and sub1 go over to floats at the integer limits
--- stdin
show 5 : /math/arith/minus ;
show 2.5 : /math/arith/minus ;
show -2147483648 : /math/arith/minus ;
show 2147483647 : /math/arith/add1 ;
show 1.5 : /math/arith/add1 ;
show -2147483647 : /math/arith/sub1 ;
show -1 : /math/arith/add1 ;
show 0 : /math/arith/sub1 ;
--- stdout
kel> -5
kel> -2.5
kel> 2.14748e+09
kel> 2.14748e+09
kel> 2.5
kel> -2147483648
kel> 0
kel> -1
kel> 

=== the math functions always give floats
--- stdin
show 0 : /math/arith/exp ;
show 1 : /math/arith/exp ;
show 709 : /math/arith/exp ;
show 710 : /math/arith/exp ;
show 1 : /math/arith/ln ;
show 10 : /math/arith/ln ;
show 0 : /math/arith/sqrt ;
show 1e10 : /math/arith/sqrt ;
show 0.0001 : /math/arith/sqrt ;
show 0 : /math/arith/sin ;
show 0 : /math/arith/cos ;
show 1 : /math/arith/tan ;
show 0.5 : /math/arith/arcsin ;
show 1 : /math/arith/arccos ;
show 1 : /math/arith/arctan ;
--- stdout
kel> 1
kel> 2.71828
kel> 8.21841e+307
kel> inf
kel> 0
kel> 2.30259
kel> 0
kel> 100000
kel> 0.01
kel> 0
kel> 1
kel> 1.55741
kel> 0.523599
kel> 0
kel> 0.785398
kel> 

=== the math functions report their domain and range errors
--- stdin
show 0 : /math/arith/ln ;
show -0.5 : /math/arith/sqrt ;
show 710.37 : /math/arith/exp ;
show 2 : /math/arith/arcsin ;
show 0.5 : /math/arith/arcsin ;
show abc : /math/arith/cos ;
--- stdout
kel> 
/math/arith/ln: domain error
0
EXIT>  ? : /math/arith/ln
?
kel> 
/math/arith/sqrt: domain error
-0.5
EXIT>  ? : /math/arith/sqrt
?
kel> 
/math/arith/exp: range error
710.37
EXIT>  ? : /math/arith/exp
?
kel> 
/math/arith/arcsin: domain error
2
EXIT>  ? : /math/arith/arcsin
?
kel> 0.523599
kel> 
/math/arith/cos: not numeric
abc
EXIT>  ? : /math/arith/cos
?
kel> 

=== sum of a sequence
--- stdin
show <> : /math/arith/sum ;
show <1,2,3> : /math/arith/sum ;
show <1,2.5> : /math/arith/sum ;
show <2147483647,1> : /math/arith/sum ;
show <2147483647,1,-1> : /math/arith/sum ;
--- stdout
kel> 0
kel> 6
kel> 3.5
kel> 2.14748e+09
kel> 2.14748e+09
kel> 

=== numbers print with %g
--- stdin
show 1e10 : /math/arith/minus ;
show 0.00001 : /math/arith/minus ;
show 2147483648 : /math/arith/minus ;
show 123456.7 : /math/arith/minus ;
--- stdout
kel> -1e+10
kel> -1e-05
kel> -2.14748e+09
kel> -123457
kel> 

=== the other reports, and silence for bottom
--- stdin
show t : /math/arith/add1 ;
show <1,2,3> : /math/arith/+ ;
show <1,t> : /math/arith/* ;
show 5 : /math/arith/sum ;
show <1,t> : /math/arith/sum ;
show ? : /math/arith/+ ;
show ? : /math/arith/sqrt ;
--- stdout
kel> 
/math/arith/add1: not a number
t
EXIT>  ? : /math/arith/add1
?
kel> 
/math/arith/+: not a numeric pair
<1,2,3>
EXIT>  ? : /math/arith/+
?
kel> 
/math/arith/*: not a numeric pair
<1,t>
EXIT>  ? : /math/arith/*
?
kel> 
/math/arith/sum: not a sequence
5
EXIT>  ? : /math/arith/sum
?
kel> 
/math/arith/sum: non-numeric sequence
<1,t>
EXIT>  ? : /math/arith/sum
?
kel> EXIT>  ? : /math/arith/+
?
kel> EXIT>  ? : /math/arith/sqrt
?
kel> 

=== % gives a float even for an exact quotient, div an integer
--- stdin
show <6,3> : [/math/arith/%, #1000000] | /math/arith/* ;
show <6,3> : [/math/arith/div, #1000000] | /math/arith/* ;
--- stdout
kel> 2e+06
kel> 2000000
kel> 
