# Hostile surroundings: memory limits, named pipes, interrupts during
# start-up and standard output that cannot be written. The process never
# aborts, hangs or dies of a signal.

=== under a small address-space limit the pools run out, and the next definition still loads
--- limit as 17000
--- file r/f
DEF f AS /math/arith/add1;
--- cwd r
--- stdin
show 100000000 : /sys/iota | /sys/length ;
show 2 : f ;
show 3 : f ;
--- stdout
kel> NO MORE LIST CELLS LEFT
0
kel> 3
kel> 4
kel> 

=== a definition met after the pools ran out is not offered for editing
--- limit as 17000
--- file r/f
DEF f AS /math/arith/add1;
--- cwd r
--- stdin
show 100000000 : /sys/iota | f ;
show 2 : f ;
--- stdout
kel> NO MORE LIST CELLS LEFT
$T/r/f: no source definition
 |EXIT>  ? : $T/r/f
EXIT>  ? : /sys/iota|$T/r/f
?
kel> 3
kel> 

=== runaway recursion in a small address space ends with Stack overflow
--- limit as 7000 8000 12000
--- file r/r
DEF r AS /math/arith/add1 | r;
--- cwd r
--- stdin
show 1 : r ;
--- stdout
kel> 
--- stderr
{NL}Stack overflow
--- status 255

=== a named pipe is no definition file, and opening it does not wait for a writer
--- fifo r/p
--- cwd r
--- stdin
show 1 : p ;
show 2 : /math/arith/add1 ;
--- stdout
kel> $T/r/p: no source definition
EXIT>  ? : $T/r/p
?
kel> 3
kel> 

=== a named pipe as the import file above the start directory does not stop start-up
--- fifo %IMPORT
--- fifo r/%IMPORT
--- cwd r
--- stdin
show 2 : /math/arith/add1 ;
--- stdout
kel> 3
kel> 

=== an interrupt during start-up is counted, not fatal
--- file-py r/%IMPORT
"FROM /m IMPORT " + ", ".join("a%d" % i for i in range(20000)) + ";\n"
--- cwd r
--- interrupt 0.1 after Quenbrix FP 0.3
--- stdin
show 2 : /math/arith/add1 ;
--- stdout
kel> 3
kel> 

=== output that cannot be written is reported once, and the status is 1
--- output /dev/full
--- stdin
show 1 : /math/arith/add1 ;
show 2 : /math/arith/add1 ;
--- stderr
kel: write error: No space left on device
--- status 1
