# The commands show and depth, and how Apply reports what it cannot apply.

=== show spread over several lines, with comments
--- stdin
show
  <1,
   2>   (* the pair *)
  :
  /math/arith/+
  ;
--- stdout
kel> 3
kel> 

=== colon expected is an input error with the caret; nothing is applied
--- stdin
show 1 2 : /math/arith/add1 ;
--- stdout
kel> Input error on line 1:
show 1 2 : /math/arith/add1 ;

       ^
colon expected
kel> 

=== a missing semicolon is a plain message
--- stdin
show <1,2> : /math/arith/+
x
--- stdout
kel> ';' expected
kel> 

=== end of input before the semicolon reports it; nothing is applied
--- stdin
show <1,2> : /math/arith/+ (* no semicolon *)
--- stdout
kel> ';' expected
kel> 

=== show goes on after a failed object read
--- stdin
show <1,,2> : /math/arith/add1 ;
show : /math/arith/add1 ;
--- stdout
kel> Input error on line 1:
show <1,,2> : /math/arith/add1 ;

{TAB}^
object expected
Input error on line 1:
show <1,,2> : /math/arith/add1 ;

{TAB}^
colon expected
kel> Input error on line 1:
show : /math/arith/add1 ;

     ^
object expected

/math/arith/add1: not a number
""
EXIT>  ? : /math/arith/add1
?
kel> 

=== after a failed function parse the empty function is applied
--- stdin
show 1 : [ ;
--- stdout
kel> Input error on line 1:
show 1 : [ ;

{TAB}   ^
path expected
?: Invalid function/form definition
?
kel> 

=== the line number counts the lines read since the prompt
--- stdin

(* a comment
   over two lines *)
show <1,
  2,,3> : /math/arith/+ ;
--- stdout
kel> Input error on line 5:
  2,,3> : /math/arith/+ ;

    ^
object expected
Input error on line 5:
  2,,3> : /math/arith/+ ;

    ^
colon expected
kel> 

=== an error at the end of input shows the empty line
--- stdin
show <1, 2
--- stdout
kel> Input error on line 1:

^
unfinished sequence
Input error on line 1:

^
colon expected
kel> 

=== results are laid out by the width estimate
--- stdin
show <1,2,3,4,5,6,7,8> : /math/arith/add1 | /math/arith/sub1 ;
show <<1,2,3>,<a,"b c",t>> : #<1,2,3,4,5,6,7,8,9> ;
--- stdout
kel> 
/math/arith/add1: not a number
<1,2,3,4,5,6,7,8>
 |EXIT>  ? : /math/arith/add1
EXIT>  ? : /math/arith/add1|/math/arith/"sub1"
?
kel> <
   1
   2
   3
   4
   5
   6
   7
   8
   9
>
kel> 

=== depth accepts integers from 0 to 32767 and refuses the rest
--- stdin
depth 5.0
depth -1
depth 2.5
depth x
depth 32768
depth <3>
depth
  32767
show <x> : EACH EACH /math/arith/+ END END ;
depth 0
show <x> : EACH /math/arith/+ END ;
--- stdout
kel> kel> Error: depth must be integer in range 0..32767
kel> Error: depth must be integer in range 0..32767
kel> Error: depth must be integer in range 0..32767
kel> Error: depth must be integer in range 0..32767
kel> Error: depth must be integer in range 0..32767
kel> kel> EACH /math/arith/"+" END: not a sequence
x
 |EXIT>  ? : EACH /math/arith/"+" END
EXIT>  ? : EACH EACH /math/arith/"+" END END
?
kel> kel> 
/math/arith/+: not a numeric pair
x
 |EXIT>  ? : ..
EXIT>  ? : ..
?
kel> 

=== what Apply cannot apply
--- stdin
show 1 : /nowhere/f ;
show 1 : /math ;
show 1 : /math/arith/+/x ;
show 3 : /sys/each ;
show 4 : /sys/def ;
--- stdout
kel> /nowhere/f: no source definition
EXIT>  ? : /nowhere/f
?
kel> /math: not a definition
?
kel> <math,arith,"+",x>: not a definition
?
kel> /sys/each: form used as a function
EXIT>  ? : /sys/each
?
kel> 
/sys/def: not a sequence
4
f
kel> 

=== a keyboard interrupt ends a long evaluation quietly and the prompt comes back
--- stdin
show 1 : WHILE #t DO #1 END ;
show <1,2> : /math/arith/+ ;
--- interrupt 0.3 after kel> 
--- stdout
kel> EXIT>  ? : WHILE #t DO #1 END
?
kel> 3
kel> 

=== an interrupt at the idle prompt does not touch the next command
--- stdin
show 1 : /math/arith/add1 ;
--- interrupt 0.1 after kel> 2{NL}kel> 
--- interrupt 0.1
--- stdin
show <1,2> : /math/arith/+ ;
--- stdout
kel> 2
kel> 3
kel> 
