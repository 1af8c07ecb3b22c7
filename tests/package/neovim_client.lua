-- Run by neovim_client.sh inside Neovim, on prog.rvn opened with the set-up of docs/editors.md:
-- what a user sees (the diagnostics, hover) and does (go to definition, rename, Format
-- Document), through Neovim's own handlers. Writes ok/FAIL lines and PASS, and ends Neovim with status 1 on a fault.
local failures = 0
local function check(ok, what)
  io.stdout:write((ok and 'ok: ' or 'FAIL: ') .. what .. '\n')
  if not ok then
    failures = failures + 1
  end
end
local function finish()
  io.stdout:write(failures == 0 and 'PASS\n' or (failures .. ' checks failed\n'))
  vim.cmd(failures == 0 and 'qall!' or 'cquit 1')
end
local buf = vim.api.nvim_get_current_buf()
local function lines()
  return vim.api.nvim_buf_get_lines(buf, 0, -1, false)
end
local function clients()
  return vim.lsp.get_clients and vim.lsp.get_clients({ bufnr = buf }) or vim.lsp.buf_get_clients(buf)
end
local function wait(condition)
  return vim.wait(10000, condition, 20)
end

local ok, fault = pcall(function()
  check(vim.bo[buf].filetype == 'rovan', 'prog.rvn is a rovan file')
  check(wait(function() return #vim.tbl_values(clients()) == 1 end), 'rovan-lsp is attached')

  -- The assembler's report, at its field.
  check(wait(function() return #vim.diagnostic.get(buf) > 0 end), 'the error is shown')
  local diagnostic = vim.diagnostic.get(buf)[1] or {}
  check(diagnostic.lnum == 8 and diagnostic.col == 12 and
        diagnostic.message:find('Address is not 2-digits: nowhere', 1, true) == 1,
        'at line 9, column 13, as rovan --diagnostics says: ' .. vim.inspect(diagnostic.message))

  -- Neovim sends the change; the report goes.
  vim.api.nvim_buf_set_lines(buf, 8, 9, false, { '       JUMP start' })
  check(wait(function() return #vim.diagnostic.get(buf) == 0 end), 'mended, the error goes')

  -- Hover on a name.
  local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = 5, character = 19 } }
  local answers = vim.lsp.buf_request_sync(buf, 'textDocument/hover', params, 10000) or {}
  local _, answer = next(answers)
  local hover = answer and answer.result and answer.result.contents.value
  check(hover == '(constant) `limit` = `10` — defined on line 2', 'hover: ' .. vim.inspect(hover))

  -- Go to definition: the cursor moves to the label.
  vim.api.nvim_win_set_cursor(0, { 7, 17 })
  vim.lsp.buf.definition()
  check(wait(function() return vim.api.nvim_win_get_cursor(0)[1] == 5 end),
        'go to definition of loop lands on line 5')

  -- Rename, applied by Neovim's handler to every place.
  vim.lsp.buf.rename('again')
  check(wait(function() return lines()[5]:find('^again:') and lines()[7]:find('again$') end),
        'rename: ' .. vim.inspect({ lines()[5], lines()[7] }))
  -- For rovan, beside: the buffer keeps the name the server knows it by.
  vim.fn.writefile(lines(), 'renamed.rvn')

  -- Format Document.
  if vim.lsp.buf.format then
    vim.lsp.buf.format({ timeout_ms = 10000 })
  else
    vim.lsp.buf.formatting_sync(nil, 10000)
  end
  check(lines()[5] == 'again: ADD count, 01', 'Format Document: ' .. vim.inspect(lines()[5]))
  vim.fn.writefile(lines(), 'formatted.rvn')
end)
check(ok, 'no error in the session ' .. tostring(fault or ''))
finish()
