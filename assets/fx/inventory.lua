-- An item flying into the bag: its picture (the effect's texture) rises from where it was picked up and fades.

pVelocity = Allocate( 2 )
pAge = Allocate( 1 )
SetNumParticles( 4 )
SetTexture( "spark.png" )

pPosition:Init( fRange( Vec2( -2, -2 ), Vec2( 2, 2 ) ) )
pVelocity:Init( fRange( Vec2( -8, -90 ), Vec2( 8, -70 ) ) )
pScale:Init( fRange( 0.9, 1.0 ) )
pColor:Init( Color( 1, 1, 1, 1 ) )

pAge:Anim( pAge + fTimeScale( 1 ) )
pPosition:Anim( pPosition + fTimeScale( pVelocity ) )
pColor:Anim( fAlpha( pColor, fFade( pAge, 0.5, 0.8, 0 ) ) )
Anim( fExpire( fLess( 0.8, pAge ) ) )

local due = NewTimeout( 0 )
function Update( seconds )
	if due and due( seconds ) then
		CreateParticles( 1 )
		due = nil
	end
end
