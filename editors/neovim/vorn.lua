-- Starts vorn-ls for *.vorn files. Put this file in your Neovim configuration's lua/ folder
-- and `require("vorn")` it from init.lua, or paste its body there. vorn-ls must be on PATH.

vim.cmd([[autocmd BufRead,BufNewFile *.vorn setfiletype vorn]])

local function root_of(path)
  return vim.fn.fnamemodify(path, ":p:h")
end

vim.api.nvim_create_autocmd("FileType", {
  pattern = "vorn",
  callback = function(event)
    if vim.lsp.start then
      -- Neovim 0.8 and later: one call starts the server, or reuses it, and attaches it.
      vim.lsp.start({ name = "vorn-ls", cmd = { "vorn-ls" }, root_dir = root_of(event.file) })
    else
      -- Neovim 0.7 (Debian 12's): start a client, then attach it to the buffer.
      local client = vim.lsp.start_client({ name = "vorn-ls", cmd = { "vorn-ls" }, root_dir = root_of(event.file) })
      if client then vim.lsp.buf_attach_client(event.buf, client) end
    end
  end,
})
