-- Dust kicked up behind a digging pet: brown puffs thrown back and up in bursts, falling, growing and
-- fading.

pVelocity = Allocate( 2 )
pAge = Allocate( 1 )
SetUpGravity( 170 )
SetNumParticles( 120 )
SetTexture( "puff.png" )

pPosition:Init( fRange( Vec2( -8, -2 ), Vec2( 8, 4 ) ) )
pVelocity:Init( fRange( Vec2( -110, -150 ), Vec2( -25, -60 ) ) )
pScale:Init( fRange( 0.5, 0.9 ) )
pColor:Init( fPick( Color( 0.55, 0.42, 0.28, 1 ), Color( 0.66, 0.53, 0.37, 1 ), Color( 0.45, 0.35, 0.25, 1 ) ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pScale:Anim( pScale + fTimeScale( 0.9 ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0.9, 1.1, 0 ) ) )
Anim( fExpire( fLess( 1.1, pAge ) ) )

local due = NewTimeout( 0 )
function Update( seconds )
	if due( seconds ) then
		CreateParticles( RandomRange( 8, 14 ) )
		due = NewTimeout( 0.35 )
	end
end
