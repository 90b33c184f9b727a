--!lua50
local Account = {}
Account.__index = Account
function Account.new(balance)
  local self = setmetatable({}, Account)
  self.balance = balance
  return self
end
function Account:deposit(v) self.balance = self.balance + v end
function Account:withdraw(v)
  if v > self.balance then return false end
  self.balance = self.balance - v
  return true
end
local Special = setmetatable({}, {__index = Account})
Special.__index = Special
function Special.new(b, limit)
  local self = Account.new(b)
  self.limit = limit
  return setmetatable(self, Special)
end
function Special:withdraw(v)
  if v > self.balance + self.limit then return false end
  self.balance = self.balance - v
  return true
end
local a = Account.new(100)
a:deposit(50)
print(a.balance, a:withdraw(500), a:withdraw(30), a.balance)
local s = Special.new(10, 100)
s:deposit(5)
print(s.balance, s:withdraw(100), s.balance, s:withdraw(100))
