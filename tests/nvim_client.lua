-- Neovim as a real client of vorn-ls: opens a file, attaches the server the way
-- editors/neovim/vorn.lua does on Neovim 0.7, waits for its diagnostics, asks for a hover,
-- and writes what it saw to $VORN_RESULT. Run headless by tests/nvim_lsp.sh.
local result = io.open(os.getenv("VORN_RESULT"), "w")
local function finish(status)
  result:close()
  vim.cmd(status == 0 and "qall!" or "cquit " .. status)
end

vim.cmd("edit " .. vim.fn.fnameescape(os.getenv("VORN_FILE")))
local buffer = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({ name = "vorn-ls", cmd = { os.getenv("VORN_LS") }, root_dir = vim.fn.getcwd() })
if not client_id then
  result:write("no client\n")
  finish(3)
  return
end
vim.lsp.buf_attach_client(buffer, client_id)

local got = vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20)
if not got then
  result:write("no diagnostics\n")
  finish(4)
  return
end
for _, diagnostic in ipairs(vim.diagnostic.get(buffer)) do
  result:write(string.format("diagnostic %d:%d %s %s\n", diagnostic.lnum, diagnostic.col,
    diagnostic.user_data and diagnostic.user_data.lsp and diagnostic.user_data.lsp.code or "?", diagnostic.message))
end

local client = vim.lsp.get_client_by_id(client_id)
local reply = client.request_sync("textDocument/hover", {
  textDocument = { uri = vim.uri_from_bufnr(buffer) },
  position = { line = 0, character = 7 },
}, 5000, buffer)
if reply and reply.result then
  result:write("hover " .. reply.result.contents.value:gsub("\n", " ") .. "\n")
else
  result:write("no hover\n")
end
-- An edit in the middle of a line: the server offers incremental changes, so Neovim sends
-- only the range it replaced, and the diagnostics must follow the edited text.
local sync = client.resolved_capabilities and client.resolved_capabilities.text_document_did_change
  or (client.server_capabilities.textDocumentSync or {}).change
result:write(string.format("sync %s\n", tostring(sync)))
vim.api.nvim_buf_set_text(buffer, 0, 6, 0, 10, { "\u{e9}\u{e9} 7xyz" })
local changed = vim.wait(10000, function()
  for _, diagnostic in ipairs(vim.diagnostic.get(buffer)) do
    if diagnostic.lnum == 0 then return true end
  end
  return false
end, 20)
for _, diagnostic in ipairs(vim.diagnostic.get(buffer)) do
  if diagnostic.lnum == 0 then
    result:write(string.format("changed %d:%d %s %s\n", diagnostic.lnum, diagnostic.col,
      diagnostic.user_data and diagnostic.user_data.lsp and diagnostic.user_data.lsp.code or "?", diagnostic.message))
  end
end
if not changed then result:write("no diagnostics after the edit\n") end

-- A quick fix, asked for and applied as a user's keystroke would: the missing ; of a print
-- whose value a line feed joins to the next statement.
vim.api.nvim_buf_set_lines(buffer, 0, -1, false, { "print 7", "print 8;" })
vim.wait(10000, function()
  for _, diagnostic in ipairs(vim.diagnostic.get(buffer)) do
    if diagnostic.user_data and diagnostic.user_data.lsp and diagnostic.user_data.lsp.code == "joined-words" then
      return true
    end
  end
  return false
end, 20)
local actions = client.request_sync("textDocument/codeAction", {
  textDocument = { uri = vim.uri_from_bufnr(buffer) },
  range = { start = { line = 0, character = 6 }, ["end"] = { line = 0, character = 6 } },
  context = { diagnostics = {} },
}, 5000, buffer)
for _, action in ipairs(actions and actions.result or {}) do
  if action.isPreferred and action.kind == "quickfix" then
    vim.lsp.util.apply_workspace_edit(action.edit, client.offset_encoding or "utf-16")
    result:write("fixed " .. table.concat(vim.api.nvim_buf_get_lines(buffer, 0, -1, false), "|") .. "\n")
  end
end
client.stop()
finish(0)
