# The string primitives of /sys, through show.

=== explode and implode
--- stdin
show abc : /sys/explode ;
show "" : /sys/explode ;
show <ab c> : /sys/implode ;
show <> : /sys/implode ;
show "hello, world" : /sys/explode | /sys/reverse | /sys/implode ;
--- stdout
kel> <a,b,c>
kel> <>
kel> abc
kel> ""
kel> "dlrow ,olleh"
kel> 

=== bad arguments
--- stdin
show 5 : /sys/explode ;
show <a 1> : /sys/implode ;
show abc : /sys/implode ;
--- stdout
kel> 
/sys/explode: not a string
5
EXIT>  ? : /sys/explode
?
kel> 
/sys/implode: non-string in sequence
<a,1>
EXIT>  ? : /sys/implode
?
kel> 
/sys/implode: not a sequence
abc
EXIT>  ? : /sys/implode
?
kel> 

=== every byte comes apart and back together, UTF-8 included
--- stdin
show "grüß € ☃" : /sys/explode | /sys/length ;
show "grüß € ☃" : /sys/explode | /sys/implode ;
--- stdout
kel> 14
kel> "grüß € ☃"
kel> 

=== patom gives the printed form of an atom
--- stdin
show t : /sys/patom ;
show f : /sys/patom ;
show 42 : /sys/patom ;
show -7 : /sys/patom ;
show 70000 : /sys/patom ;
show 2.5 : /sys/patom ;
show 0.1 : /sys/patom ;
show 1e10 : /sys/patom ;
show abc : /sys/patom ;
show <1 2> : /sys/patom ;
show ? : /sys/patom ;
--- stdout
kel> "t"
kel> "f"
kel> "42"
kel> "-7"
kel> "70000"
kel> "2.5"
kel> "0.1"
kel> "1e+10"
kel> abc
kel> 
/sys/patom: not atomic
<1,2>
EXIT>  ? : /sys/patom
?
kel> EXIT>  ? : /sys/patom
?
kel> 

=== patom with explode and implode
--- stdin
show <4 2> : /math/arith/% | /sys/patom | /sys/explode ;
show <ab 12> : [1, 2 | /sys/patom] | /sys/implode ;
--- stdout
kel> <"2">
kel> "ab12"
kel> 
