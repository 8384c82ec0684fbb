# Objects in and out: what the reader makes of tokens and how the printer
# writes them back.

=== number tokens
--- stdin
show <5, -5, +5, 5.0, 1e3, 1.000000001, 1e, 3e+, 5.e2> : /sys/id ;
show <2.5, .5, 2147483647, 2147483648, -2147483648, 1e10, 0.00001> : /sys/id ;
show <12abc, 1-2, e5, ., -, inf, nan, 0x10, 1e5x> : /sys/id ;
show 1111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111111 : /sys/id ;
--- stdout
kel> <
   5
   -5
   5
   5
   1000
   1
   1
   3
   500
>
kel> <2.5,0.5,2147483647,2.14748e+09,-2.14748e+09,1e+10,1e-05>
kel> <"12abc","1-2","e5",".","-",inf,nan,"0x10","1e5x">
kel> 1.11111e+78
kel> 

=== booleans, bottom, strings and quoting
--- stdin
show <t, f, "t", 'f', "?", tt, "", abc, x1, +, "a b", 'say "hi"', "it's", abc'def> : /sys/id ;
show "two
lines" : /sys/id ;
show <1, 2 ,3,> : /sys/id ;
show <<>, <<>>> : /sys/id ;
--- stdout
kel> <t,f,"t","f","?",tt,"",abc,"x1","+","a b",'say "hi"',"it's","abc'def">
kel> "two
lines"
kel> <1,2,3>
kel> <<>,<<>>>
kel> 

=== the layout breaks a sequence whose estimate passes 80 columns
--- stdin
show <1,2,3,4,5,6,7,8> : /sys/id ;
show <1,2,3,4,5,6,7,8,9> : /sys/id ;
show <<1,2,3,4,5,6,7,8,9>, <1,2,3,4,5,6,7,8,9>> : /sys/id ;
--- stdout
kel> <1,2,3,4,5,6,7,8>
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
kel> <
   <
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
   <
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
>
kel> 

=== reader errors put the caret at the fault
--- stdin
show <1,,2> : /sys/id ;
show <,1> : /sys/id ;
--- stdout
kel> Input error on line 1:
show <1,,2> : /sys/id ;

{TAB}^
object expected
Input error on line 1:
show <1,,2> : /sys/id ;

{TAB}^
colon expected
kel> Input error on line 1:
show <,1> : /sys/id ;

      ^
object expected
Input error on line 1:
show <,1> : /sys/id ;

      ^
colon expected
kel> 

=== a function written as an object, and one not closed
--- stdin
show <1, (/math/arith/add1)> : /sys/apply ;
show ( *) : /sys/id ;
show (EACH /sys/id END : /sys/id ;
--- stdout
kel> 2
kel> <tmp,$N,"*">
kel> Input error on line 1:
show (EACH /sys/id END : /sys/id ;

{TAB}{TAB}       ^
')' expected
</sys/each,<sys,id>>
kel> 
