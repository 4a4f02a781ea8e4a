" Files ending in .vorn are vorn programs.
autocmd BufRead,BufNewFile *.vorn setfiletype vorn
