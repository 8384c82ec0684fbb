" Vim syntax file for Quenbrix FP: definition files (DEF name AS ... ;),
" %IMPORT files (FROM path IMPORT names ;) and command scripts.

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syn case match

" Comments nest: (* outer (* inner *) still outer *)
syn region quenbrixComment start="(\*" end="\*)" contains=quenbrixComment,@Spell

syn keyword quenbrixStatement DEF AS FROM IMPORT
syn keyword quenbrixForm IF THEN ELSIF ELSE END EACH INSERT WHILE DO FILTER
syn keyword quenbrixCommand show trace depth exit ed rm del dir

" The primitives of /math/arith, /math/logic and /sys, and the forms' nodes.
syn keyword quenbrixPrimitive ln exp sqrt sin cos tan arcsin arccos arctan
syn keyword quenbrixPrimitive minus add1 sub1 mod div min max power sum
syn keyword quenbrixPrimitive all and any atom boolean false imply longer
syn keyword quenbrixPrimitive member null numeric odd or pair shorter xor
syn keyword quenbrixPrimitive apndl apndr cat distl distr id iota length
syn keyword quenbrixPrimitive reverse tl tlr trans dropl dropr pick repeat
syn keyword quenbrixPrimitive takel taker assoc explode implode patom apply def
syn keyword quenbrixPrimitive compose construct if each insertr filter while
syn keyword quenbrixPrimitive constant fetch out selectl selectr
" The primitives written with signs: + - * % = ~= ~ > < >= <=
syn match quenbrixPrimitive "\%(^\|[ \t,\[|]\)\@<=\%([-+*%=~<>]\|\~=\|>=\|<=\)\ze\%($\|[ \t,;\]|]\)"

" Paths from the root or below the current directory: /sys/iota,
" /math/arith/+, lib/sq.
syn match quenbrixPath "\%(\.\.\|[A-Za-z0-9_.]\+\)\?\%(/\%(\.\.\|[A-Za-z0-9_.%]\+\|[-+*%=~<>]\+\)\)\+/\?"

" Selectors: 1, 2, 1r.
syn match quenbrixSelector "\<\d\+r\?\>"

" Constants, fetches and labels take an object: #5, #<1,2>, ^key, @here.
syn match quenbrixConstant "[#^@]"
syn match quenbrixNumber "[-+]\?\<\d\+\%(\.\d*\)\?\%([eE][-+]\?\d*\)\?\>" contained
syn match quenbrixBoolean "\<[tf?]\>\|?" contained
syn region quenbrixObject matchgroup=quenbrixConstant start="[#^@]\s*<" end=">" contains=quenbrixNumber,quenbrixBoolean,quenbrixString,quenbrixInner
syn region quenbrixInner start="<" end=">" contained contains=quenbrixNumber,quenbrixBoolean,quenbrixString,quenbrixInner

syn region quenbrixString start=+"+ end=+"+
syn region quenbrixString start=+'+ end=+'+

hi def link quenbrixComment Comment
hi def link quenbrixStatement Statement
hi def link quenbrixForm Keyword
hi def link quenbrixCommand Statement
hi def link quenbrixPrimitive Function
hi def link quenbrixPath Identifier
hi def link quenbrixSelector Number
hi def link quenbrixConstant Operator
hi def link quenbrixNumber Number
hi def link quenbrixBoolean Boolean
hi def link quenbrixString String

let b:current_syntax = "quenbrix"

let &cpo = s:cpo_save
unlet s:cpo_save
