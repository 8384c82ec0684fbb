# The example library that `make run` starts in, applied to real input.

=== every example function
--- copy library lib
--- cwd lib
--- stdin
show <<1,2,3>,<6,5,4>> : ip ;
show 5 : fact ;
show 0 : fact ;
show 20 : fib ;
show <<<1,2>,<3,4>>, <<5,6>,<7,8>>> : mm ;
show <3,1,4,1,5,9,2,6> : sort ;
show <pear,apple,fig> : sort ;
show <> : sort ;
show <12,18> : gcd ;
show <17,5> : gcd ;
show "hello world" : strrev ;
show 7 : isprime ;
show 9 : isprime ;
show 30 : primes ;
show <1,2,3,4> : mean ;
--- stdout
kel> 28
kel> 120
kel> 1
kel> 6765
kel> <<19,22>,<43,50>>
kel> <1,1,2,3,4,5,6,9>
kel> <apple,fig,pear>
kel> <>
kel> 6
kel> 1
kel> "dlrow olleh"
kel> t
kel> f
kel> <
   2
   3
   5
   7
   11
   13
   17
   19
   23
   29
>
kel> 2.5
kel> 

=== the primitives are imported by name
--- copy library lib
--- cwd lib
--- stdin
show <1,2> : + ;
show <<1,2>,<3>> : cat ;
show <3,4> : [id, reverse] | trans ;
--- stdout
kel> 3
kel> <1,2,3>
kel> <<3,4>,<4,3>>
kel> 
