# Hostile surroundings: memory limits, named pipes, interrupts during
# start-up and standard output that cannot be written. The process never
# aborts, hangs or dies of a signal.

=== under a small address-space limit the pools run out, the command ends with bottom, and the next definition still loads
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
 |EXIT>  ? : /sys/iota
EXIT>  ? : /sys/iota|/sys/length
?
kel> 3
kel> 4
kel> 

=== cells that run out part way: one message, the applications under way end with bottom, nothing built from the parts
--- limit as 24576
--- stdin
show 200000 : /sys/iota | EACH [/sys/id,/sys/id] END | /sys/length ;
show 3 : /sys/iota | /sys/length ;
--- stdout
kel> NO MORE LIST CELLS LEFT
 | |EXIT>  ? : [/sys/id,/sys/id]
 |EXIT>  ? : EACH [..,..] END
EXIT>  ? : /sys/iota|EACH .. END|/sys/length
?
kel> 3
kel> 

=== a definition too large for the pools is no missing definition, and is not offered for editing
--- limit as 24576
--- file-py r/big
"DEF big AS #<" + ",".join(["1"] * 1000000) + ">;\n"
--- file r/f
DEF f AS /math/arith/add1;
--- cwd r
--- stdin
show 1 : big ;
show 2 : f ;
--- stdout
kel> NO MORE LIST CELLS LEFT
EXIT>  ? : $T/r/big
?
kel> 3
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
 |EXIT>  ? : /sys/iota
EXIT>  ? : /sys/iota|$T/r/"f"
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
