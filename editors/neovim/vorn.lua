-- Starts vorn-ls for *.vorn files, one server for each folder of them. The package puts this
-- file where Neovim finds modules (share/nvim/site/lua); `require("vorn")` in init.lua is all
-- a user writes. From the tree, put it in your configuration's lua/ folder. vorn-ls must be on
-- PATH. K shows the hover of the word under the cursor, gra the code actions (its fixes), as
-- Neovim 0.11 maps them; on older versions these are mapped here, in the .vorn buffers alone.

vim.cmd([[autocmd BufRead,BufNewFile *.vorn setfiletype vorn]])

local function root_of(path)
  return vim.fn.fnamemodify(path, ":p:h")
end

local function map_keys(buffer)
  local function map(keys, action)
    if vim.fn.maparg(keys, "n") == "" then
      vim.keymap.set("n", keys, action, { buffer = buffer, desc = "vorn-ls" })
    end
  end
  map("K", vim.lsp.buf.hover)
  map("gra", vim.lsp.buf.code_action)
end

-- Neovim 0.7 (Debian 12's) has no vim.lsp.start: the client of each root is kept here, and a
-- buffer of the same root is attached to it rather than given a server of its own.
local clients = {}

local function start_0_7(buffer, root)
  local id = clients[root]
  local client = id and vim.lsp.get_client_by_id(id)
  if not client or client.is_stopped() then
    id = vim.lsp.start_client({ name = "vorn-ls", cmd = { "vorn-ls" }, root_dir = root })
    clients[root] = id
  end
  if id then vim.lsp.buf_attach_client(buffer, id) end
end

vim.api.nvim_create_autocmd("FileType", {
  pattern = "vorn",
  callback = function(event)
    local root = root_of(event.file)
    if vim.lsp.start then
      -- Neovim 0.8 and later: one call starts the server of the root, or reuses it.
      vim.lsp.start({ name = "vorn-ls", cmd = { "vorn-ls" }, root_dir = root })
    else
      start_0_7(event.buf, root)
    end
    if vim.fn.has("nvim-0.11") == 0 then map_keys(event.buf) end
  end,
})
