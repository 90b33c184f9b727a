local m = GdsMain:CreateStateMachine("guard")
local s = m:CreateState("idle")
local t = s:CreateTransition("go", "idle")
t:AddCondition(CGdsDbVariable:new("x", 1))
t:AddAction(CGdsDbVariableSet.new({}, "x", 2))
GdsMain:SetVariableInt("x", 3)
local ok = pcall(function() GdsMain:Foo() end)
dofile("script/missing.lua")
while true do end
