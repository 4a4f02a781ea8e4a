-- Neovim as a user meets it once the package is installed, with only `require("vorn")` in
-- init.lua: two .vorn files of one folder open as vorn, coloured, with the server's
-- diagnostics from one vorn-ls between them, and the keys for hover and code actions mapped.
-- Writes what it saw to $VORN_RESULT; run headless by tests/editors_installed.sh.
local result = io.open(os.getenv("VORN_RESULT"), "w")
local folder = os.getenv("VORN_FOLDER")

local buffers = {}
for _, name in ipairs({ "one.vorn", "two.vorn" }) do
  vim.cmd("edit " .. vim.fn.fnameescape(folder .. "/" .. name))
  local buffer = vim.api.nvim_get_current_buf()
  buffers[#buffers + 1] = buffer
  result:write(string.format("%s filetype %s syntax %s\n", name, vim.bo.filetype,
    vim.fn.synIDattr(vim.fn.synIDtrans(vim.fn.synID(1, 1, 1)), "name")))
  local keys = {}
  for _, mapping in ipairs(vim.api.nvim_buf_get_keymap(buffer, "n")) do keys[#keys + 1] = mapping.lhs end
  table.sort(keys)
  result:write(string.format("%s keys %s\n", name, table.concat(keys, " ")))
end
for index, buffer in ipairs(buffers) do
  vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20)
  for _, diagnostic in ipairs(vim.diagnostic.get(buffer)) do
    result:write(string.format("diagnostic %d %d:%d %s\n", index, diagnostic.lnum, diagnostic.col,
      diagnostic.user_data and diagnostic.user_data.lsp and diagnostic.user_data.lsp.code or "?"))
  end
end
local clients = vim.lsp.get_active_clients()
result:write(string.format("clients %d\n", #clients))
for _, client in ipairs(clients) do client.stop() end
result:close()
vim.cmd("qall!")
