" Quenbrix FP files have no extension: import files are known by their
" name, definition files by their first word outside comments, DEF.

function! s:QuenbrixFirstWordIsDef()
  let text = join(getline(1, min([line('$'), 200])), "\n")
  " Comments nest: take the innermost ones out until none is left.
  for i in range(20)
    let shorter = substitute(text, '(\*\%(\%((\*\)\@!\_.\)\{-}\*)', ' ', 'g')
    if shorter ==# text
      break
    endif
    let text = shorter
  endfor
  return text =~# '^\_s*DEF\_s'
endfunction

autocmd BufNewFile,BufRead %IMPORT,*/%IMPORT setfiletype quenbrix
autocmd BufRead,BufNewFile * if &filetype ==# '' && s:QuenbrixFirstWordIsDef() | setfiletype quenbrix | endif
